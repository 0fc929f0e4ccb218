// What a listener on the wire sees of an encrypted log-on to a real Xvnc: after the VeNCrypt
// subtype is agreed nothing but TLS records, and neither the password nor the desktop's
// name in clear.

#include "ProbeSupport.h"
#include "SecuredXvnc.h"
#include "VeNCryptPreamble.h"
#include "wire/RecordingRelay.h"
#include "wire/TlsRecords.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

using Bytes = std::vector<std::uint8_t>;

void ExpectTlsRecordsFrom(const Bytes& bytes, std::optional<std::size_t> start) {
    ASSERT_TRUE(start);
    const auto records = support::CountTlsRecords(std::span(bytes).subspan(*start));
    ASSERT_TRUE(records) << "something other than TLS records after the subtype";
    EXPECT_GT(*records, 0u);
}

struct WireCase {
    const char* type; // as Xvnc names it
    std::string password;
};

void PrintTo(const WireCase& c, std::ostream* out) {
    *out << c.type;
}

class EncryptedWireE2ETest : public ::testing::TestWithParam<WireCase> {};

TEST_P(EncryptedWireE2ETest, OnlyTlsRecordsAfterTheSubtype) {
    const WireCase& c = GetParam();
    if (const std::string missing = SecuredXvnc::Missing(c.type); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    SecuredXvnc secured(c.type, c.password);
    ASSERT_TRUE(secured.Running());
    support::RecordingRelay relay(secured.Server().Port());
    ASSERT_TRUE(relay.Listening());
    TempDir dir;
    std::vector<std::string> args = {"--timeout", "60", "--out", dir.Path("frame.ppm")};
    if (!secured.CertificateFile().empty())
        args.insert(args.end(),
                    {"--x509-fingerprint", Sha256Fingerprint(secured.CertificateFile())});
    const auto logOn = secured.ProbeLogOnArgs();
    args.insert(args.end(), logOn.begin(), logOn.end());
    args.insert(args.end(), {"127.0.0.1", std::to_string(relay.Port())});
    const ProbeRun run = RunProbe(dir, args, PrivateHome(dir));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(relay.WaitForEnd(std::chrono::seconds(60)));

    const Bytes fromServer = relay.FromServer();
    const Bytes fromClient = relay.FromClient();
    ExpectTlsRecordsFrom(fromServer, ServerTlsStart(fromServer));
    ExpectTlsRecordsFrom(fromClient, ClientTlsStart(fromClient));
    EXPECT_FALSE(support::HoldsText(fromClient, c.password)) << "the password crossed in clear";
    EXPECT_FALSE(support::HoldsText(fromServer, SecuredXvnc::desktopName))
        << "the desktop name in clear";
}

INSTANTIATE_TEST_SUITE_P(Xvnc, EncryptedWireE2ETest,
                         ::testing::Values(WireCase{"X509Plain", "Plain on the wire"},
                                           WireCase{"TLSPlain", "Plain TLS on the wire"},
                                           WireCase{"X509Vnc", "vnc on the wire"},
                                           WireCase{"TLSNone", ""}),
                         [](const auto& info) { return std::string(info.param.type); });

// The same listener sees the desktop's name of a session in clear: what it finds missing
// above is missing because of the encryption.
TEST(EncryptedWireE2ETest, TheDesktopNameCrossesVisiblyWithoutEncryption) {
    if (const std::string missing = SecuredXvnc::Missing("None"); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    SecuredXvnc secured("None", "");
    ASSERT_TRUE(secured.Running());
    support::RecordingRelay relay(secured.Server().Port());
    ASSERT_TRUE(relay.Listening());
    TempDir dir;
    const ProbeRun run = RunProbe(dir, {"--timeout", "60", "--out", dir.Path("frame.ppm"),
                                        "127.0.0.1", std::to_string(relay.Port())});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(relay.WaitForEnd(std::chrono::seconds(60)));
    EXPECT_TRUE(support::HoldsText(relay.FromServer(), SecuredXvnc::desktopName));
}

} // namespace
} // namespace corvex::e2e
