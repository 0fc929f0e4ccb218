/*
 * Builds the VNC authentication response by DES-encrypting the 16-byte challenge as two
 * independent 8-byte blocks under a key made from the password, then clearing the key and its
 * schedule.
 */
#include "viewer/auth/VncAuth.h"

#include "viewer/auth/vncdes.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

// Overwrites key material in a way the compiler may not drop.
template <typename T> void Wipe(T& object) {
    volatile auto* bytes = reinterpret_cast<volatile unsigned char*>(&object);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = 0;
    }
}

} // namespace

VncChallenge EncryptChallenge(std::string_view password, const VncChallenge& challenge) {
    std::array<std::uint8_t, 8> key{};
    // Bytes past the eighth are ignored, and a shorter password leaves the rest of the key zero.
    // For example, "abc" gives a, b, c and then five zero bytes.
    std::copy_n(password.begin(), std::min<std::size_t>(password.size(), key.size()), key.begin());
    DesKeySchedule schedule = DesKeySetup(key.data(), DesModeEncrypt);
    VncChallenge response;
    DesEncryptBlock(schedule, challenge.data(), response.data());
    DesEncryptBlock(schedule, challenge.data() + 8, response.data() + 8);
    Wipe(key);
    Wipe(schedule);
    return response;
}

} // namespace corvex::viewer
