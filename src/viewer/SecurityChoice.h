#pragma once

#include "viewer/SessionSecurity.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvex::viewer {

// Security types on the wire. In 3.3 the server names one (0 meaning failure); from 3.7 on
// it offers a list.
enum SecurityType : std::uint8_t {
    secConnectionFailed = 0,
    secNone = 1,
    secVncAuth = 2,
    secVeNCrypt = 19,
};

// The types the control follows under a policy, the most preferred first: VeNCrypt (for its
// TLS subtypes), VNC authentication, None; VeNCrypt alone when encryption is required, and
// last when encryption is turned off (where only its Plain subtype is taken).
std::span<const std::uint8_t> PreferredSecurityTypes(EncryptionPolicy policy);

// The most preferred type the server offers; nothing when it offers none the control
// follows under the policy. Types the control does not know are passed over.
std::optional<std::uint8_t> ChooseSecurityType(std::span<const std::uint8_t> offered,
                                               EncryptionPolicy policy);
// Why no type could be chosen, in words for the status list.
std::string NoSecurityTypeReason(std::span<const std::uint8_t> offered, EncryptionPolicy policy);

// The offered types as decimal numbers, in the server's order: "5, 16, 19".
std::string OfferedTypesText(std::span<const std::uint8_t> offered);

// The log-ons the control tries under a policy, in its order of preference, by name:
// "VeNCrypt X509Plain", ..., "VNC authentication", "None".
std::vector<std::string> SecurityOrderNames(EncryptionPolicy policy);

// "VNC authentication", "None", "VeNCrypt X509Vnc": how a session logged on.
std::string SecurityName(std::uint8_t type, std::uint32_t vencryptSubtype = 0);

// The refusal of a server that offers nothing encrypted when encryption is required; what it
// offered is named in brackets.
std::string EncryptionRequiredReason(const std::string& offered);

} // namespace corvex::viewer
