#pragma once

#include "viewer/SessionSecurity.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvex::viewer {

// The VeNCrypt subtypes the control follows: TLS (anonymous) or X509 (a certificate checked)
// around None, VNC authentication or Plain (user name and password), and Plain alone.
enum VeNCryptSubtype : std::uint32_t {
    vencryptPlain = 256,
    vencryptTlsNone = 257,
    vencryptTlsVnc = 258,
    vencryptTlsPlain = 259,
    vencryptX509None = 260,
    vencryptX509Vnc = 261,
    vencryptX509Plain = 262,
};

// The subtypes the control follows, the most preferred first.
inline constexpr std::array<std::uint32_t, 7> PreferredVeNCryptSubtypes{
    vencryptX509Plain, vencryptX509Vnc, vencryptX509None, vencryptTlsPlain,
    vencryptTlsVnc,    vencryptTlsNone, vencryptPlain};

// How a subtype logs on once its TLS session (if any) is up.
enum class VeNCryptLogOn : std::uint8_t { None, VncAuth, Plain };

bool RunsOverTls(std::uint32_t subtype);
// A TLS subtype whose server shows a certificate to be checked.
bool ChecksCertificate(std::uint32_t subtype);
VeNCryptLogOn LogOnOf(std::uint32_t subtype);

// "X509Vnc"; the decimal number for a subtype the control does not follow.
std::string SubtypeName(std::uint32_t subtype);
// The offered subtypes by name, in the server's order: "TLSVnc, Plain, 263".
std::string OfferedSubtypesText(std::span<const std::uint32_t> offered);

// Whether the policy lets the control take this subtype.
bool SubtypeAllowed(std::uint32_t subtype, EncryptionPolicy policy);

// The subtype to choose: the most preferred one offered that the policy allows.
std::optional<std::uint32_t> ChooseSubtype(std::span<const std::uint32_t> offered,
                                           EncryptionPolicy policy);
// Why no subtype could be chosen, in words for the status list.
std::string NoSubtypeReason(std::span<const std::uint32_t> offered, EncryptionPolicy policy);

} // namespace corvex::viewer
