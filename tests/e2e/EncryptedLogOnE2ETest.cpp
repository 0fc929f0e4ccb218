// Log-on to a real Xvnc that offers one security type alone, each of them in turn: the
// probe gets in and its frame equals the server's screen. Plain in clear only when the user
// allows a log-on without encryption.

#include "FrameCatchUp.h"
#include "ProbeSupport.h"
#include "ScreenImage.h"
#include "SecuredXvnc.h"
#include "host/RecordingHost.h"
#include "viewer/CorvexVNCViewer.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

struct SecurityTypeCase {
    const char* type; // as Xvnc names it
    std::string password;
    const char* encryption = nullptr; // --encryption, when not the default
};

void PrintTo(const SecurityTypeCase& c, std::ostream* out) {
    *out << c.type;
}

class EncryptedLogOnE2ETest : public ::testing::TestWithParam<SecurityTypeCase> {};

TEST_P(EncryptedLogOnE2ETest, LogsOnAndTheFrameEqualsTheScreen) {
    const SecurityTypeCase& c = GetParam();
    if (const std::string missing = SecuredXvnc::Missing(c.type); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    const SecuredXvnc secured(c.type, c.password);
    ASSERT_TRUE(secured.Running());
    TempDir dir;
    const auto window =
        ShowColouredWindow(secured.Server(), dir, "300x200+40+50", "#3366cc", "#ff8800");

    std::vector<std::string> args = {"--timeout", "60", "--out", dir.Path("frame.ppm")};
    if (std::string_view(c.type).starts_with("X509"))
        args.insert(args.end(), {"--x509ca", secured.CaFile()});
    if (c.encryption != nullptr)
        args.insert(args.end(), {"--encryption", c.encryption});
    const auto logOn = secured.ProbeLogOnArgs();
    args.insert(args.end(), logOn.begin(), logOn.end());
    const auto address = secured.ProbeAddress();
    args.insert(args.end(), address.begin(), address.end());
    const ProbeRun run = RunProbe(dir, args, PrivateHome(dir));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    if (!c.password.empty()) {
        EXPECT_EQ(run.log.find(c.password), std::string::npos) << "the password was printed";
    }

    const auto frame = ReadPpm(dir.Path("frame.ppm"));
    const auto screen = CaptureScreen(secured.Server().DisplayName(), dir.Path("screen.xwd"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(screen);
    const Difference d = Compare(*frame, *screen);
    EXPECT_EQ(d.count, 0) << "first difference at " << d.firstX << "," << d.firstY;
}

INSTANTIATE_TEST_SUITE_P(
    Xvnc, EncryptedLogOnE2ETest,
    ::testing::Values(SecurityTypeCase{"X509Plain", "Plain X509 pass"},
                      SecurityTypeCase{"X509Vnc", "x509 vnc"}, SecurityTypeCase{"X509None", ""},
                      SecurityTypeCase{"TLSPlain", "Plain TLS pass"},
                      SecurityTypeCase{"TLSVnc", "tls vnc"}, SecurityTypeCase{"TLSNone", ""},
                      SecurityTypeCase{"VncAuth", "vnc auth"}, SecurityTypeCase{"None", ""},
                      SecurityTypeCase{"Plain", "Plain pass", "never"}),
    [](const auto& info) { return std::string(info.param.type); });

struct ControlCase {
    const char* type; // as Xvnc names it
    std::uint32_t subtype;
    bool certificate;
};

void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << c.type;
}

class EncryptedControlE2ETest : public ::testing::TestWithParam<ControlCase> {};

// The control itself, as the program runs it: the frame equals the screen and the session
// says how it is protected.
TEST_P(EncryptedControlE2ETest, FrameEqualsTheScreenAndTheSessionSaysItIsEncrypted) {
    const ControlCase& c = GetParam();
    if (const std::string missing = SecuredXvnc::Missing(c.type); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    const std::string password = "in process";
    const SecuredXvnc secured(c.type, password);
    ASSERT_TRUE(secured.Running());
    const auto logo = StartXClient(secured.Server(), {"xlogo", "-geometry", "200x150+40+30"});
    TempDir dir;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    viewer.SetServer("localhost");
    viewer.SetPort(secured.Server().Port());
    viewer.SetUserName(SecuredXvnc::user);
    viewer.SetPassword(password);
    viewer.SetX509CaFile(secured.CaFile());
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    viewer.Connect();

    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer, secured.Server(), dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    const viewer::SessionSecurity& security = viewer.Security();
    EXPECT_EQ(security.vencryptSubtype, c.subtype);
    ASSERT_TRUE(security.Encrypted());
    EXPECT_FALSE(security.tls->version.empty());
    EXPECT_FALSE(security.tls->cipher.empty());
    EXPECT_EQ(security.tls->anonymous, !c.certificate);
    if (c.certificate) {
        ASSERT_TRUE(security.tls->certificate);
        EXPECT_EQ(security.tls->certificate->sha256Fingerprint,
                  Sha256Fingerprint(secured.CertificateFile()));
        EXPECT_EQ(security.tls->certificate->problems, 0u);
    }
    viewer.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Xvnc, EncryptedControlE2ETest,
                         ::testing::Values(ControlCase{"X509Vnc", 261, true},
                                           ControlCase{"TLSPlain", 259, false}),
                         [](const auto& info) { return std::string(info.param.type); });

} // namespace
} // namespace corvex::e2e
