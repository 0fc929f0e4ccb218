// A server certificate the probe cannot verify (another name, an authority it does not know,
// self-signed, expired) is refused, and taken when its fingerprint is given or it was
// trusted always before; another one than the certificate trusted always is refused.

#include "ProbeSupport.h"
#include "SecuredXvnc.h"
#include "launch/CertificateStore.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

struct UnverifiedCase {
    const char* name;
    CertificateRequest certificate;
    bool trustTheAuthority; // --x509ca with the authority of the test
};

void PrintTo(const UnverifiedCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificateTrustE2ETest : public ::testing::TestWithParam<UnverifiedCase> {
protected:
    void SetUp() override {
        if (const std::string missing = SecuredXvnc::Missing("X509None"); !missing.empty())
            GTEST_SKIP() << missing << " needed";
        secured_ = std::make_unique<SecuredXvnc>("X509None", "", GetParam().certificate);
        ASSERT_TRUE(secured_->Running());
    }

    // Trusts a certificate always for the server, as the program's "Trust always" does, in
    // the store of the probe's configuration folder.
    void StoreTrusted(const std::string& certificateFile) {
        const launch::CertificateStore store(std::filesystem::path(dir_.Path("config")) / "Corvex" /
                                             "trusted-certificates");
        ASSERT_EQ(store.TrustAlways(secured_->ProbeAddress()[0], secured_->Server().Port(),
                                    Sha256Fingerprint(certificateFile)),
                  std::nullopt);
    }

    // Runs the probe with a home of its own and these arguments.
    ProbeRun Probe(std::vector<std::string> args) {
        if (GetParam().trustTheAuthority)
            args.insert(args.end(), {"--x509ca", secured_->CaFile()});
        args.insert(args.end(), {"--timeout", "60", "--out", dir_.Path("frame.ppm")});
        const auto address = secured_->ProbeAddress();
        args.insert(args.end(), address.begin(), address.end());
        return RunProbe(dir_, args, PrivateHome(dir_));
    }

    TempDir dir_;
    std::unique_ptr<SecuredXvnc> secured_;
};

TEST_P(CertificateTrustE2ETest, RefusedWithoutItsFingerprint) {
    const ProbeRun run = Probe({});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_EQ(run.log.find("Logon Success!"), std::string::npos) << run.log;
    // What a user needs to decide, and to pass with --x509-fingerprint.
    EXPECT_NE(run.log.find(Sha256Fingerprint(secured_->CertificateFile())), std::string::npos)
        << run.log;
}

TEST_P(CertificateTrustE2ETest, TakenWithItsFingerprint) {
    const std::string fingerprint = Sha256Fingerprint(secured_->CertificateFile());
    ASSERT_FALSE(fingerprint.empty());
    const ProbeRun run = Probe({"--x509-fingerprint", fingerprint});
    EXPECT_EQ(run.exitCode, 0) << run.log;
}

TEST_P(CertificateTrustE2ETest, RefusedWithAnotherCertificatesFingerprint) {
    const auto another = secured_->Certificates().Issue(GetParam().certificate);
    ASSERT_TRUE(another);
    const ProbeRun run = Probe({"--x509-fingerprint", Sha256Fingerprint(another->certificate)});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_EQ(run.log.find("Logon Success!"), std::string::npos) << run.log;
}

TEST_P(CertificateTrustE2ETest, TakenWhenTrustedAlwaysBefore) {
    StoreTrusted(secured_->CertificateFile());
    const ProbeRun run = Probe({});
    EXPECT_EQ(run.exitCode, 0) << run.log;
}

// Another certificate than the one trusted always for this server: both fingerprints shown.
TEST_P(CertificateTrustE2ETest, AChangedCertificateIsRefused) {
    const auto before = secured_->Certificates().Issue(GetParam().certificate);
    ASSERT_TRUE(before);
    StoreTrusted(before->certificate);
    const ProbeRun run = Probe({});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_EQ(run.log.find("Logon Success!"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(Sha256Fingerprint(before->certificate)), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(Sha256Fingerprint(secured_->CertificateFile())), std::string::npos)
        << run.log;
}

INSTANTIATE_TEST_SUITE_P(
    Xvnc, CertificateTrustE2ETest,
    ::testing::Values(UnverifiedCase{"another_name", {.dnsName = "other.example"}, true},
                      UnverifiedCase{"unknown_authority", {}, false},
                      UnverifiedCase{"self_signed", {.selfSigned = true}, false},
                      UnverifiedCase{"expired", {.expired = true}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
