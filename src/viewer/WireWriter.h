#pragma once

#include "viewer/WireBounds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

// Writes the fields of a message in wire order (big-endian) into a buffer already sized for
// the whole message, the counterpart of WireCursor. It writes in place rather than appending
// to a vector: every message's size is known before its first field, a record can be written
// inside a larger one (the pixel format inside SetPixelFormat), and the bound keeps a layout
// that disagrees with its size from touching memory outside the buffer. A field that does not
// fit is not written, nor is anything after it; the bytes not written stay as they were.
class WireWriter : public WireBounds<std::uint8_t> {
public:
    WireWriter(std::uint8_t* data, std::size_t size) : WireBounds(data, size) {}

    void U8(std::uint8_t v) { Put({v}); }
    void U16(std::uint16_t v) { Put({Byte(v, 1), Byte(v, 0)}); }
    void U32(std::uint32_t v) { Put({Byte(v, 3), Byte(v, 2), Byte(v, 1), Byte(v, 0)}); }
    void Bytes(const void* data, std::size_t n) {
        if (Has(n))
            std::copy_n(static_cast<const std::uint8_t*>(data), n, Advance(n));
    }
    // Padding: n zero bytes.
    void Zeros(std::size_t n) {
        if (Has(n))
            std::fill_n(Advance(n), n, std::uint8_t{0});
    }

private:
    // Byte `index` of a value, counted from its least significant.
    static std::uint8_t Byte(std::uint32_t v, int index) {
        return static_cast<std::uint8_t>(v >> (8 * index));
    }
    template <std::size_t N> void Put(const std::uint8_t (&bytes)[N]) { Bytes(bytes, N); }
};

} // namespace corvex::viewer
