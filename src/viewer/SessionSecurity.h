#pragma once

#include "net/tls/TlsUSocket.h"

#include <cstdint>
#include <optional>

namespace corvex::viewer {

// Whether the control insists on, prefers or avoids an encrypted log-on.
enum class EncryptionPolicy : std::uint8_t {
    Always, // a server offering no encrypted security type is refused
    Prefer, // encrypted whenever the server offers it, in clear otherwise
    Never,  // the unencrypted types only (Plain without TLS included)
};

// How the running session is protected, for the window title and Connection Info.
struct SessionSecurity {
    std::uint8_t securityType = 0;          // as chosen: 1 None, 2 VNC authentication, 19 VeNCrypt
    std::uint32_t vencryptSubtype = 0;      // 256 to 262 under VeNCrypt
    std::optional<net::TlsSessionInfo> tls; // set while the session runs over TLS
    // The server's certificate had problems and was accepted all the same (by the user or a
    // fingerprint stored earlier).
    bool certificateAccepted = false;

    bool Encrypted() const { return tls.has_value(); }
};

} // namespace corvex::viewer
