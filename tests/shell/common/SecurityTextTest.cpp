/*
 * Checks the text that names a session's protection: the order of security types each encryption
 * policy offers, the short marker, the connection info lines and the window title built from them.
 * Sessions are built as the handshake would leave them, either over TLS with a certificate or in
 * clear.
 */
#include "shell/common/SecurityText.h"

#include "shell/common/WindowTitle.h"

#include <gtest/gtest.h>
#include <ostream>

namespace corvex::shell {
namespace {

// Prefer and Never keep all three types and differ only in whether VeNCrypt comes first or last;
// Always offers VeNCrypt alone.
TEST(SecurityTextTest, SecurityTypesInTheOrderOfEachPolicy) {
    EXPECT_EQ(SecurityTypeOrder(viewer::EncryptionPolicy::Prefer),
              "VeNCrypt, VNC authentication, None");
    EXPECT_EQ(SecurityTypeOrder(viewer::EncryptionPolicy::Always), "VeNCrypt");
    EXPECT_EQ(SecurityTypeOrder(viewer::EncryptionPolicy::Never),
              "VNC authentication, None, VeNCrypt");
}

// The lines only need it to reappear verbatim after the SHA-256 label.
constexpr char Fingerprint[] = "3A:F0:11:9C";

net::TlsPeerCertificate Certificate(unsigned problems) {
    net::TlsPeerCertificate certificate;
    certificate.subject = "CN=desk.example";
    certificate.sha256Fingerprint = Fingerprint;
    certificate.problems = problems;
    return certificate;
}

// A session as the handshake leaves it: the type, the subtype under VeNCrypt, and over TLS the
// settled version, cipher and certificate.
struct ProtectionCase {
    const char* name;
    viewer::SessionSecurity security;
    const char* marker;
    QStringList lines;
};

void PrintTo(const ProtectionCase& c, std::ostream* out) {
    *out << c.name;
}

// Type 19 is the one the expected lines name VeNCrypt, and the subtype picks the name in brackets,
// such as 261 for X509Vnc; accepted stands for the user having let an unverified certificate
// through.
viewer::SessionSecurity OverTls(std::uint32_t subtype, bool anonymous,
                                std::optional<net::TlsPeerCertificate> certificate,
                                bool accepted = false) {
    viewer::SessionSecurity security;
    security.securityType = 19;
    security.vencryptSubtype = subtype;
    security.tls = net::TlsSessionInfo{"TLS1.3", "AES-256-GCM", anonymous, std::move(certificate)};
    security.certificateAccepted = accepted;
    return security;
}

// Leaves tls unset, so even the VeNCrypt type with a subtype counts as not encrypted, as the
// PlainWithoutTls case expects.
viewer::SessionSecurity InClear(std::uint8_t type, std::uint32_t subtype = 0) {
    viewer::SessionSecurity security;
    security.securityType = type;
    security.vencryptSubtype = subtype;
    return security;
}

// No TLS gives not encrypted; TLS with a certificate that has problems, or with none at all, adds
// server not verified even when the user accepted it. Only a present certificate adds the
// fingerprint line.
const ProtectionCase ProtectionCases[] = {
    {"VerifiedCertificate",
     OverTls(261, false, Certificate(0)),
     "encrypted",
     {"Security: VeNCrypt (X509Vnc)", "Encryption: TLS1.3, AES-256-GCM",
      "Server certificate: verified", QStringLiteral("Certificate SHA-256: ") + Fingerprint}},
    {"CertificateAcceptedByTheUser",
     OverTls(262, false, Certificate(net::certUnknownIssuer), true),
     "encrypted, server not verified",
     {"Security: VeNCrypt (X509Plain)", "Encryption: TLS1.3, AES-256-GCM",
      "Server certificate: not verified, accepted",
      QStringLiteral("Certificate SHA-256: ") + Fingerprint}},
    {"AnonymousTls",
     OverTls(258, true, std::nullopt),
     "encrypted, server not verified",
     {"Security: VeNCrypt (TLSVnc)", "Encryption: TLS1.3, AES-256-GCM",
      "Server certificate: none (anonymous TLS), server not verified"}},
    {"VncAuthentication",
     InClear(2),
     "not encrypted",
     {"Security: VNC authentication", "Encryption: not encrypted"}},
    {"NoAuthentication",
     InClear(1),
     "not encrypted",
     {"Security: None", "Encryption: not encrypted"}},
    {"PlainWithoutTls",
     InClear(19, 256),
     "not encrypted",
     {"Security: VeNCrypt (Plain)", "Encryption: not encrypted"}},
};

class SessionProtectionTest : public ::testing::TestWithParam<ProtectionCase> {};

TEST_P(SessionProtectionTest, TheTitleAndConnectionInfoSayHowTheSessionIsProtected) {
    const ProtectionCase& c = GetParam();
    EXPECT_EQ(ProtectionMarker(c.security), c.marker);
    EXPECT_EQ(ProtectionLines(c.security), c.lines);
    // The title is the desktop name, a dash, the program name and the marker in brackets.
    EXPECT_EQ(SessionWindowTitle(QStringLiteral("ux82"), c.security),
              QStringLiteral("ux82 - Corvex VNC Viewer (%1)").arg(QLatin1String(c.marker)));
}

INSTANTIATE_TEST_SUITE_P(States, SessionProtectionTest, ::testing::ValuesIn(ProtectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop without a name: the program's name carries the marker.
TEST(SecurityTextTest, AnUnnamedDesktopsTitle) {
    // With no name the dash goes too, leaving the program name first.
    EXPECT_EQ(SessionWindowTitle(QString(), InClear(1)), "Corvex VNC Viewer (not encrypted)");
}

} // namespace
} // namespace corvex::shell
