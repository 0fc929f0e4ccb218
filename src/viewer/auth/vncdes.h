#pragma once

#include <array>
#include <cstdint>

namespace corvex::viewer {

// DES with the key bit order of VNC authentication: within each key byte the least
// significant bit is read first (standard DES keyed with every key byte bit-reversed).
// Data blocks are standard: first byte most significant.

inline constexpr std::uint16_t DesModeEncrypt = 0;
inline constexpr std::uint16_t DesModeDecrypt = 1;

// The 16 round subkeys in the order the rounds use them. Each subkey is two words whose
// byte lanes hold its 6-bit groups: S-boxes 1, 3, 5, 7 in the first, 2, 4, 6, 8 in the
// second, from the top lane down.
struct DesKeySchedule {
    std::array<std::uint32_t, 32> words{};
};

// Schedule for an 8-byte key. Mode DesModeDecrypt reverses the subkeys; any other value
// gives the encryption schedule.
DesKeySchedule DesKeySetup(const std::uint8_t* key, std::uint16_t mode);

// One 8-byte block through DES; input and output may be the same buffer.
void DesEncryptBlock(const DesKeySchedule& schedule, const std::uint8_t* input,
                     std::uint8_t* output);

} // namespace corvex::viewer
