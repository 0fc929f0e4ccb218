/*
 * Tests DecideCertificate and the texts that describe unverified or changed certificates.
 * DecideCertificate weighs a certificate's problem bits, the fingerprint stored for its host and
 * port, a fingerprint accepted beforehand, and whether the user may be asked. Each table case
 * starts from an empty store in a fresh scratch folder. It may trust a fingerprint for vnc.example
 * port 5901, then asks about the Shown fingerprint for VNC.example. Cases that accept a stored
 * Shown therefore also show that the host is matched without regard to case.
 */
#include "launch/CertificateDecision.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::launch {
namespace {

// Trusted and Shown are two different fingerprints in colon-separated upper-case pairs;
// ShownAsTyped is Shown in lower case without colons.
constexpr char Trusted[] = "11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:11:"
                           "11:11:11:11:11:11:11:11:11:11";
constexpr char Shown[] = "AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:"
                         "AB:AB:AB:AB:AB:AB:AB:AB:AB:AB";
constexpr char ShownAsTyped[] = "abababababababababababababababababababababababababababababababab";

struct DecisionCase {
    const char* name;
    std::optional<std::string> stored; // trusted always for the server before
    // A mask of net::cert bits; zero means the certificate verified, which is accepted even when
    // nobody may be asked.
    unsigned problems;
    std::string accepted; // accepted beforehand
    // Without asking, every case that would ask becomes Refuse.
    bool mayAsk;
    CertificateAction action;
    // The expected storedFingerprint, which is non-empty only in the two cases where a different
    // fingerprint was stored.
    std::string storedShown;
};

void PrintTo(const DecisionCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificateDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(CertificateDecisionTest, DecidesFromProblemsStoreAndAcceptedFingerprint) {
    const DecisionCase& c = GetParam();
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    if (c.stored) {
        // TrustAlways returns nullopt on success and an error text otherwise.
        ASSERT_EQ(store.TrustAlways("vnc.example", 5901, *c.stored), std::nullopt);
    }
    net::TlsPeerCertificate certificate;
    certificate.sha256Fingerprint = Shown;
    certificate.problems = c.problems;

    const CertificateDecision decision =
        DecideCertificate(store, {"VNC.example", 5901, c.accepted, c.mayAsk}, certificate);
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.storedFingerprint, c.storedShown);
}

using enum CertificateAction;

// A matching stored fingerprint accepts despite problems. An accepted fingerprint is compared
// after normalizing, so ShownAsTyped matches Shown, and it overrides a different stored one. A
// malformed one is ignored, which leaves asking.
INSTANTIATE_TEST_SUITE_P(
    Table, CertificateDecisionTest,
    ::testing::Values(DecisionCase{"VerifiedIsAccepted", std::nullopt, 0, "", false, Accept, ""},
                      DecisionCase{"UnknownIsAsked", std::nullopt, net::certUnknownIssuer, "", true,
                                   AskTrust, ""},
                      DecisionCase{"UnknownIsRefusedWhenNobodyIsAsked", std::nullopt,
                                   net::certUnknownIssuer, "", false, Refuse, ""},
                      DecisionCase{"StoredIsAcceptedSilently", Shown, net::certNameMismatch, "",
                                   true, Accept, ""},
                      DecisionCase{"StoredIsAcceptedWithoutAsking", Shown, net::certExpired, "",
                                   false, Accept, ""},
                      DecisionCase{"ChangedAsksToReplace", Trusted, net::certUnknownIssuer, "",
                                   true, AskReplace, Trusted},
                      DecisionCase{"ChangedIsRefusedWhenNobodyIsAsked", Trusted,
                                   net::certUnknownIssuer, "", false, Refuse, Trusted},
                      DecisionCase{"AcceptedFingerprintIsAccepted", std::nullopt,
                                   net::certUnknownIssuer, ShownAsTyped, false, Accept, ""},
                      DecisionCase{"AcceptedFingerprintOverridesTheStoredOne", Trusted,
                                   net::certUnknownIssuer, Shown, false, Accept, ""},
                      DecisionCase{"OtherAcceptedFingerprintIsNoUse", std::nullopt,
                                   net::certUnknownIssuer, Trusted, false, Refuse, ""},
                      DecisionCase{"MalformedAcceptedFingerprintIsNoUse", std::nullopt,
                                   net::certUnknownIssuer, "ABAB", true, AskTrust, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No fingerprint is set on this certificate, so it is refused even though asking is allowed and
// nothing is stored.
TEST(CertificateDecisionTextTest, CertificateWithoutFingerprintIsNeverAcceptedNorAskedAbout) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    net::TlsPeerCertificate certificate;
    certificate.problems = net::certUnknownIssuer;
    EXPECT_EQ(DecideCertificate(store, {"host", 5900, "", true}, certificate).action, Refuse);
}

// All six problem bits are set; the text gives one phrase per bit, joined by semicolons in this
// order, after the host and port.
TEST(CertificateDecisionTextTest, EveryProblemIsNamed) {
    net::TlsPeerCertificate certificate;
    certificate.problems = net::certUnknownIssuer | net::certNameMismatch | net::certExpired |
                           net::certNotYetValid | net::certRevoked | net::certInvalid;
    EXPECT_EQ(UnverifiedCertificateText(certificate, "vnc.example", 5901),
              "The certificate of vnc.example port 5901 cannot be verified: it is not signed by "
              "an authority this computer trusts; it is not issued for vnc.example; it has "
              "expired; it is not valid yet; it has been revoked; it is damaged or uses an "
              "insecure algorithm.");
    // With a single bit, just that phrase comes back.
    certificate.problems = net::certExpired;
    EXPECT_EQ(CertificateProblemTexts(certificate, "vnc.example"),
              std::vector<std::string>{"it has expired"});
}

// Each fingerprint stands on its own line after its label and the prefix SHA-256.
TEST(CertificateDecisionTextTest, ChangedCertificateShowsBothFingerprints) {
    EXPECT_EQ(ChangedCertificateText("vnc.example", 5901, Trusted, Shown),
              std::string("The certificate of vnc.example port 5901 is not the one trusted "
                          "before.\nTrusted before: SHA-256 ") +
                  Trusted + "\nShown now: SHA-256 " + Shown);
}

} // namespace
} // namespace corvex::launch
