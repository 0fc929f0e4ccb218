#include "shell/common/SecurityText.h"

#include <array>
#include <utility>

namespace corvex::shell {
namespace {

constexpr std::uint8_t VencryptType = 19;

constexpr std::array<std::pair<std::uint8_t, const char*>, 3> TypeNames{{
    {1, "None"},
    {2, "VNC authentication"},
    {VencryptType, "VeNCrypt"},
}};

constexpr std::array<std::pair<std::uint32_t, const char*>, 7> SubtypeNames{{
    {256, "Plain"},
    {257, "TLSNone"},
    {258, "TLSVnc"},
    {259, "TLSPlain"},
    {260, "X509None"},
    {261, "X509Vnc"},
    {262, "X509Plain"},
}};

// The name a table gives a number, or the fallback followed by the number.
template <class Number, std::size_t Count>
QString NameIn(const std::array<std::pair<Number, const char*>, Count>& table, Number number,
               const char* fallback) {
    for (const auto& [known, name] : table) {
        if (known == number) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("%1 %2").arg(QLatin1String(fallback)).arg(number);
}

bool ServerVerified(const net::TlsSessionInfo& tls, bool certificateAccepted) {
    return !tls.anonymous && tls.certificate && tls.certificate->problems == 0 &&
           !certificateAccepted;
}

QString CertificateLine(const viewer::SessionSecurity& security) {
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

QString SecurityTypeName(std::uint8_t type) {
    return NameIn(TypeNames, type, "type");
}

QString SecurityTypeNames(std::span<const std::uint8_t> types) {
    QStringList names;
    for (const std::uint8_t type : types) {
        names << SecurityTypeName(type);
    }
    return names.join(QStringLiteral(", "));
}

QString VencryptSubtypeName(std::uint32_t subtype) {
    return NameIn(SubtypeNames, subtype, "subtype");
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
    QString type = SecurityTypeName(security.securityType);
    if (security.securityType == VencryptType) {
        type += QStringLiteral(" (%1)").arg(VencryptSubtypeName(security.vencryptSubtype));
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
    if (tls.certificate) {
        lines << QStringLiteral("Certificate SHA-256: ") +
                     QString::fromStdString(tls.certificate->sha256Fingerprint);
    }
    return lines;
}

} // namespace corvex::shell
