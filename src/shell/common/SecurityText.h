#pragma once

#include "viewer/SessionSecurity.h"

#include <QString>
#include <QStringList>

namespace corvex::shell {

// The security types the viewer takes under a policy, by name, the most preferred first:
// "VeNCrypt, VNC authentication, None".
QString SecurityTypeOrder(viewer::EncryptionPolicy policy);

// How a session is protected, in the fewest words: "encrypted" (the server's certificate was
// verified), "encrypted, server not verified" (anonymous TLS, or a certificate accepted
// without being verified) or "not encrypted".
QString ProtectionMarker(const viewer::SessionSecurity& security);

// What Connection Info tells of a session's protection: its security type (and VeNCrypt
// subtype), the TLS version and cipher or "not encrypted", and for TLS whether the server was
// verified and its certificate's SHA-256 fingerprint.
QStringList ProtectionLines(const viewer::SessionSecurity& security);

} // namespace corvex::shell
