// Log-ons a real Xvnc or the probe refuses: a wrong password over TLS (the server's reason
// shown), a server without encryption when encryption is required, and Plain in clear.

#include "ProbeSupport.h"
#include "SecuredXvnc.h"
#include "VeNCryptPreamble.h"
#include "wire/RecordingRelay.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

class WrongPasswordOverTls : public ::testing::TestWithParam<const char*> {};

TEST_P(WrongPasswordOverTls, ShowsTheServersReason) {
    const std::string type = GetParam();
    if (const std::string missing = SecuredXvnc::Missing(type); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    const SecuredXvnc secured(type, "the right one");
    ASSERT_TRUE(secured.Running());
    TempDir dir;
    const std::string wrong = "Zq9-wrong-over-tls";
    std::vector<std::string> args = {"--x509ca", secured.CaFile(), "--timeout",
                                     "60",       "--out",          dir.Path("frame.ppm")};
    if (type.find("Plain") != std::string::npos)
        args.insert(args.end(), {"--user", SecuredXvnc::user});
    const auto address = secured.ProbeAddress();
    args.insert(args.end(), address.begin(), address.end());
    std::vector<std::string> env = PrivateHome(dir);
    env.push_back("VNC_PASSWORD=" + wrong);
    const ProbeRun run = RunProbe(dir, args, env);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("Logon Fail!"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Server's reason: Authentication failure"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find(wrong), std::string::npos) << "the password was printed";
}

INSTANTIATE_TEST_SUITE_P(Xvnc, WrongPasswordOverTls,
                         ::testing::Values("X509Vnc", "X509Plain", "TLSVnc", "TLSPlain"));

// The probe through a recording relay, with a home of its own.
struct RelayedRun {
    ProbeRun probe;
    std::vector<std::uint8_t> fromClient;
};

RelayedRun ProbeThroughRelay(const SecuredXvnc& secured, std::vector<std::string> args) {
    support::RecordingRelay relay(secured.Server().Port());
    TempDir dir;
    args.insert(args.end(), {"--timeout", "60", "--out", dir.Path("frame.ppm"), "127.0.0.1",
                             std::to_string(relay.Port())});
    RelayedRun run{RunProbe(dir, args, PrivateHome(dir)), {}};
    relay.WaitForEnd(std::chrono::seconds(60));
    run.fromClient = relay.FromClient();
    return run;
}

class EncryptionRequired : public ::testing::TestWithParam<const char*> {};

// Refused before a log-on in clear is chosen: the client sends its version and at most the
// choice of VeNCrypt with its VeNCrypt version, to learn the subtypes; never a password.
TEST_P(EncryptionRequired, RefusesAServerOfferingNoEncryption) {
    const std::string type = GetParam();
    if (const std::string missing = SecuredXvnc::Missing(type); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    const SecuredXvnc secured(type, type == "None" ? "" : "plain pass word");
    ASSERT_TRUE(secured.Running());
    std::vector<std::string> args = {"--encryption", "always"};
    const auto logOn = secured.ProbeLogOnArgs();
    args.insert(args.end(), logOn.begin(), logOn.end());
    const RelayedRun run = ProbeThroughRelay(secured, args);
    EXPECT_EQ(run.probe.exitCode, 1) << run.probe.log;
    EXPECT_EQ(run.probe.log.find("Logon Success!"), std::string::npos) << run.probe.log;
    EXPECT_NE(run.probe.log.find("encrypt"), std::string::npos) << run.probe.log;
    const std::vector<std::uint8_t>& sent = run.fromClient;
    if (sent.size() > clientVersionSize) {
        EXPECT_EQ(sent[clientVersionSize], vencryptSecurityType);
        EXPECT_LE(sent.size(), clientVersionSize + 1 + vencryptVersionSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Xvnc, EncryptionRequired, ::testing::Values("VncAuth", "None", "Plain"));

// Plain without TLS would send the password as it is: refused unless the user allows a
// log-on without encryption.
TEST(EncryptedRefusalE2ETest, PlainInClearIsRefusedByDefault) {
    if (const std::string missing = SecuredXvnc::Missing("Plain"); !missing.empty())
        GTEST_SKIP() << missing << " needed";
    const std::string password = "never in clear";
    const SecuredXvnc secured("Plain", password);
    ASSERT_TRUE(secured.Running());
    const RelayedRun run = ProbeThroughRelay(secured, secured.ProbeLogOnArgs());
    EXPECT_EQ(run.probe.exitCode, 1) << run.probe.log;
    EXPECT_EQ(run.probe.log.find("Logon Success!"), std::string::npos) << run.probe.log;
    EXPECT_FALSE(support::HoldsText(run.fromClient, password)) << "the password crossed in clear";
}

} // namespace
} // namespace corvex::e2e
