#pragma once

#include "viewer/SessionSecurity.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

namespace corvex::shell {

// A security type by its name: "VeNCrypt", "VNC authentication", "None"; others as
// "type 16".
QString SecurityTypeName(std::uint8_t type);
// The names of types, in the order given, separated by ", ".
QString SecurityTypeNames(std::span<const std::uint8_t> types);
// A VeNCrypt subtype by its name: "X509Vnc", "TLSNone", "Plain"...; others as "subtype 300".
QString VencryptSubtypeName(std::uint32_t subtype);

// How a session is protected, in the fewest words: "encrypted" (the server's certificate was
// verified), "encrypted, server not verified" (anonymous TLS, or a certificate accepted
// without being verified) or "not encrypted".
QString ProtectionMarker(const viewer::SessionSecurity& security);

// What Connection Info tells of a session's protection: its security type (and VeNCrypt
// subtype), the TLS version and cipher or "not encrypted", and for TLS whether the server was
// verified and its certificate's SHA-256 fingerprint.
QStringList ProtectionLines(const viewer::SessionSecurity& security);

} // namespace corvex::shell
