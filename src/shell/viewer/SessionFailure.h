#pragma once

#include "net/tls/TlsUSocket.h"
#include "viewer/ConnectFailure.h"

#include <QString>
#include <cstdint>

namespace corvex::shell {

// What the user is told when a session could not be made or was lost, in words that name the
// server, and what may help.
struct SessionFailure {
    enum class Remedy : std::uint8_t {
        None,        // nothing to retry as it is (a host that does not exist)
        TryAgain,    // the same settings may work a moment later
        NewPassword, // the password must be asked for again
    };
    QString text;
    Remedy remedy = Remedy::None;
};

// "HOST port PORT", the host without the blanks around it.
QString ServerText(const QString& host, int port);

// The connection was not made: the name not found, the connection refused, no answer...
SessionFailure ConnectFailed(const QString& host, int port, viewer::ConnectFailure failure);
// The server refused the password.
SessionFailure PasswordRefused(const QString& host, int port);
// The server wants a password and none is known.
SessionFailure PasswordAsked(const QString& host, int port);
// The server's certificate is refused without a question: it cannot be verified, or it is
// not the one trusted before (storedFingerprint then); both fingerprints are shown.
SessionFailure CertificateRefused(const QString& host, int port,
                                  const net::TlsPeerCertificate& certificate,
                                  const QString& storedFingerprint);
// The server closed the connection before the session began (error as for SessionLost).
SessionFailure SessionRefused(const QString& host, int port, std::uint16_t error);
// The server ended the session, or the connection to it broke (error: the socket's error
// code, 0 for an orderly close).
SessionFailure SessionLost(const QString& host, int port, const QString& desktopName,
                           std::uint16_t error);

} // namespace corvex::shell
