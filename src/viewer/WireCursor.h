#pragma once

#include "viewer/WireBounds.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

constexpr std::uint16_t Swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
constexpr std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Big-endian wire fields.
inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Reads the fields of a message in wire order from bytes already known to be complete. A
// read past the end yields zeros and marks the cursor overrun instead of touching memory
// outside the bytes.
class WireCursor : public WireBounds<const std::uint8_t> {
public:
    WireCursor(const std::uint8_t* data, std::size_t size) : WireBounds(data, size) {}

    std::uint8_t U8() { return Has(1) ? *Advance(1) : 0; }
    std::uint16_t U16() { return Has(2) ? ReadU16(Advance(2)) : 0; }
    std::uint32_t U32() { return Has(4) ? ReadU32(Advance(4)) : 0; }
    void Skip(std::size_t n) {
        if (Has(n))
            Advance(n);
    }
    // The next n bytes in place, or nullptr when fewer are left.
    const std::uint8_t* Bytes(std::size_t n) { return Has(n) ? Advance(n) : nullptr; }
};

} // namespace corvex::viewer
