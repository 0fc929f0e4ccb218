/*
 * Builds what the user is told when a session fails or is lost, and which Remedy fits. Each public
 * function names the server through ServerText. ConnectFailed dispatches on the failure's stage to
 * the lookup or the connection texts, which choose their words by the socket's error code and
 * otherwise use the system's description of it. Codes in the SOCKS range are described by the
 * SOCKS layer and blamed on the proxy.
 */
#include "shell/viewer/SessionFailure.h"

#include "launch/CertificateDecision.h"
#include "net/socket/USocket.h"
#include "net/socks/SocksErrors.h"

namespace corvex::shell {
namespace {

using Remedy = SessionFailure::Remedy;

// The socket's error codes that have words of their own here.
constexpr std::uint16_t TimedOut = 10060;
constexpr std::uint16_t Refused = 10061;
constexpr std::uint16_t NetworkUnreachable = 10051;
constexpr std::uint16_t HostUnreachable = 10065;
constexpr std::uint16_t HostNotFound = 11001;
constexpr std::uint16_t LookupTryAgain = 11002;
constexpr std::uint16_t NoAddress = 11004;
// A SOCKS negotiation's codes: its SOCKS 5 reply codes 1 to 8 from 20004 up.
constexpr std::uint16_t FirstSocksError = 20001;
constexpr std::uint16_t FirstSocks5Reply = 20004;
constexpr std::uint16_t LastSocks5Reply = 20011;
constexpr std::uint16_t LastSocksError = 20017;

// The system's own words for an error code, as a sentence's lower-case part.
QString Reason(std::uint16_t error) {
    // The first letter is lowered so the text reads after a colon or inside parentheses; an empty
    // description is returned as it is.
    QString text = QString::fromStdString(net::SocketErrorDesc(error));
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

QString SocksReason(std::uint16_t error) {
    // SOCKS 5 reply codes 1 to 8 sit at 20004 to 20011: error 20006 gives reply code 3.
    if (error >= FirstSocks5Reply && error <= LastSocks5Reply) {
        return QString::fromStdString(
            net::socks::Socks5ReplyError(static_cast<std::uint8_t>(error - FirstSocks5Reply + 1))
                .msg);
    }
    if (error == net::socks::ErrAuthentication) {
        return QStringLiteral("the proxy did not accept its user name or password");
    }
    // Any other SOCKS code is shown by its number, such as "proxy error 20002".
    return QStringLiteral("proxy error %1").arg(error);
}

// Only a host that is not found or has no address gets Remedy::None, since the same name will fail
// again; a name server that did not answer, or any other error, may be retried.
SessionFailure LookupFailed(const QString& host, std::uint16_t error) {
    switch (error) {
    case HostNotFound:
        return {QStringLiteral("No such host: %1").arg(host), Remedy::None};
    case NoAddress:
        return {QStringLiteral("The host %1 has no address to connect to").arg(host), Remedy::None};
    case LookupTryAgain:
        return {QStringLiteral("The name %1 could not be looked up just now (no answer from the "
                               "name server)")
                    .arg(host),
                Remedy::TryAgain};
    default:
        return {QStringLiteral("The name %1 could not be looked up (%2)").arg(host, Reason(error)),
                Remedy::TryAgain};
    }
}

SessionFailure ConnectionNotMade(const QString& server, std::uint16_t error) {
    // The whole SOCKS range is tested first, so those errors are reported as the proxy's while
    // still naming the server.
    if (error >= FirstSocksError && error <= LastSocksError) {
        return {QStringLiteral("The proxy could not connect to %1 (%2)")
                    .arg(server, SocksReason(error)),
                Remedy::TryAgain};
    }
    switch (error) {
    case Refused:
        return {QStringLiteral("Connection refused by %1").arg(server), Remedy::TryAgain};
    case TimedOut:
        return {QStringLiteral("No answer from %1 (connection timed out)").arg(server),
                Remedy::TryAgain};
    case NetworkUnreachable:
    case HostUnreachable:
        return {QStringLiteral("%1 cannot be reached (%2)").arg(server, Reason(error)),
                Remedy::TryAgain};
    // Codes without words of their own are shown with the system's description.
    default:
        return {QStringLiteral("Could not connect to %1 (%2)").arg(server, Reason(error)),
                Remedy::TryAgain};
    }
}

} // namespace

// The host is trimmed: " h " with port 5900 gives "h port 5900".
QString ServerText(const QString& host, int port) {
    return QStringLiteral("%1 port %2").arg(host.trimmed()).arg(port);
}

SessionFailure ConnectFailed(const QString& host, int port, viewer::ConnectFailure failure) {
    switch (failure.stage) {
    case viewer::ConnectFailure::Stage::Lookup:
        // Lookup texts get the trimmed host alone, without the port.
        return LookupFailed(host.trimmed(), failure.error);
    case viewer::ConnectFailure::Stage::Connect:
        return ConnectionNotMade(ServerText(host, port), failure.error);
    case viewer::ConnectFailure::Stage::Address:
        // The Address stage, and any stage value the switch does not list, end with the text after
        // it.
        break;
    }
    return {QStringLiteral("No valid server address and port to connect to"), Remedy::None};
}

SessionFailure PasswordRefused(const QString& host, int port) {
    return {QStringLiteral("The password was not accepted by %1").arg(ServerText(host, port)),
            Remedy::NewPassword};
}

// Both password cases ask for a new password rather than a retry with the same one.
SessionFailure PasswordAsked(const QString& host, int port) {
    return {QStringLiteral("%1 asks for a password").arg(ServerText(host, port)),
            Remedy::NewPassword};
}

SessionFailure SessionRefused(const QString& host, int port, std::uint16_t error) {
    QString text = QStringLiteral("%1 closed the connection before the session began")
                       .arg(ServerText(host, port));
    // Error 0 is an orderly close, so no reason is added.
    if (error != 0) {
        text += QStringLiteral(" (%1)").arg(Reason(error));
    }
    return {text, Remedy::TryAgain};
}

SessionFailure SessionLost(const QString& host, int port, const QString& desktopName,
                           std::uint16_t error) {
    // With a desktop name the server reads as "\"Name\" (h port 5900)".
    const QString desktop =
        desktopName.isEmpty()
            ? ServerText(host, port)
            : QStringLiteral("\"%1\" (%2)").arg(desktopName, ServerText(host, port));
    const QString how = error == 0 ? QStringLiteral("the server closed it") : Reason(error);
    return {QStringLiteral("The connection to %1 was lost: %2").arg(desktop, how),
            Remedy::TryAgain};
}

SessionFailure CertificateRefused(const QString& host, int port,
                                  const net::TlsPeerCertificate& certificate,
                                  const QString& storedFingerprint) {
    // With no stored fingerprint the certificate could not be verified and its fingerprint is
    // appended; with one, the changed-certificate text receives the stored fingerprint and the new
    // one.
    const std::string hostText = host.trimmed().toStdString();
    const std::string text =
        storedFingerprint.isEmpty()
            ? launch::UnverifiedCertificateText(certificate, hostText, port) +
                  "\nSHA-256 fingerprint: " + certificate.sha256Fingerprint
            : launch::ChangedCertificateText(hostText, port, storedFingerprint.toStdString(),
                                             certificate.sha256Fingerprint);
    // Every line break becomes CR LF in the returned text, and no retry is offered.
    return {QString::fromStdString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")),
            Remedy::None};
}

} // namespace corvex::shell
