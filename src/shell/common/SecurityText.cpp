/*
 * Turns a session's security state into the texts shown to the user. ServerVerified is the single
 * test shared by the marker and the certificate line. ProtectionMarker and ProtectionLines read
 * security.tls only after security.Encrypted() holds.
 */
#include "shell/common/SecurityText.h"

#include "viewer/SecurityChoice.h"
#include "viewer/VeNCrypt.h"

namespace corvex::shell {
namespace {

bool ServerVerified(const net::TlsSessionInfo& tls, bool certificateAccepted) {
    // A certificate reporting 0 problems still counts as unverified when the user's acceptance was
    // recorded. A certificate with 2 problems is never verified.
    return !tls.anonymous && tls.certificate && tls.certificate->problems == 0 &&
           !certificateAccepted;
}

QString CertificateLine(const viewer::SessionSecurity& security) {
    // This dereferences tls without a check. Its only caller, ProtectionLines, reaches it after
    // the Encrypted() test.
    const net::TlsSessionInfo& tls = *security.tls;
    if (tls.anonymous || !tls.certificate) {
        return QStringLiteral("Server certificate: none (anonymous TLS), server not verified");
    }
    if (ServerVerified(tls, security.certificateAccepted)) {
        return QStringLiteral("Server certificate: verified");
    }
    return QStringLiteral("Server certificate: not verified, accepted");
}

} // namespace

QString SecurityTypeOrder(viewer::EncryptionPolicy policy) {
    QStringList names;
    // Names follow the order PreferredSecurityTypes gives and are joined with ", ".
    for (const std::uint8_t type : viewer::PreferredSecurityTypes(policy)) {
        names << QString::fromStdString(viewer::SecurityName(type));
    }
    return names.join(QStringLiteral(", "));
}

QString ProtectionMarker(const viewer::SessionSecurity& security) {
    if (!security.Encrypted()) {
        return QStringLiteral("not encrypted");
    }
    return ServerVerified(*security.tls, security.certificateAccepted)
               ? QStringLiteral("encrypted")
               : QStringLiteral("encrypted, server not verified");
}

QStringList ProtectionLines(const viewer::SessionSecurity& security) {
    QString type = QString::fromStdString(viewer::SecurityName(security.securityType));
    // VeNCrypt is named with its subtype in parentheses; other types are named alone.
    if (security.securityType == viewer::secVeNCrypt) {
        type += QStringLiteral(" (%1)").arg(
            QString::fromStdString(viewer::SubtypeName(security.vencryptSubtype)));
    }
    QStringList lines{QStringLiteral("Security: ") + type};
    if (!security.Encrypted()) {
        lines << QStringLiteral("Encryption: not encrypted");
        return lines;
    }
    const net::TlsSessionInfo& tls = *security.tls;
    lines << QStringLiteral("Encryption: %1, %2")
                 .arg(QString::fromStdString(tls.version), QString::fromStdString(tls.cipher))
          << CertificateLine(security);
    // Anonymous TLS has no certificate, so it gets no fingerprint line.
    if (tls.certificate) {
        lines << QStringLiteral("Certificate SHA-256: ") +
                     QString::fromStdString(tls.certificate->sha256Fingerprint);
    }
    return lines;
}

} // namespace corvex::shell
