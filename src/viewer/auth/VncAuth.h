#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvex::viewer {

using VncChallenge = std::array<std::uint8_t, 16>;

// The response to a VNC authentication challenge: both 8-byte halves DES-encrypted
// independently under the first eight password bytes (zero-padded).
VncChallenge EncryptChallenge(std::string_view password, const VncChallenge& challenge);

} // namespace corvex::viewer
