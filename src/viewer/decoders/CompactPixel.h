#pragma once

#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

// The pixels of ZRLE tiles: a 32-bit true-colour format whose colour bits all lie in three
// bytes of the pixel sends only those three; every other format sends whole pixels.
struct CompactPixelLayout {
    int size = 0; // bytes per compact pixel
    // Where the compact bytes lie in the whole pixel's bytes as they are sent: 1 when the
    // first byte is the one left out.
    int offset = 0;
};

CompactPixelLayout CompactLayoutOf(const PixelFormat& format);

namespace compact_readers {

// Three bytes that are the stored layout's colour bytes (32 bits, red at 16, green at 8,
// blue at 0, every maximum 255, the fourth byte left out).
struct Stored24 {
    static constexpr std::size_t size = 3;
    std::uint32_t operator()(const std::uint8_t* p) const {
        return 0xFF000000u | std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
               (std::uint32_t{p[2]} << 16);
    }
};

// Three bytes of any other layout: the whole pixel with the byte left out as zero.
struct AnyThree {
    static constexpr std::size_t size = 3;
    const PixelConverter* converter;
    unsigned shift; // 0, or 8 when the left-out byte is the first one
    std::uint32_t operator()(const std::uint8_t* p) const {
        const std::uint32_t value =
            std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        return converter->StoredPixel(value << shift);
    }
};

} // namespace compact_readers

// Calls visit(read) with a function object that turns one compact pixel's bytes into the
// stored pixel, chosen once for the format in force; read.size is the compact pixel's size.
template <class Visit>
void WithCompactReader(const PixelConverter& pixels, const CompactPixelLayout& layout,
                       Visit&& visit) {
    if (layout.size != 3) {
        pixels.WithStoredReader(visit);
        return;
    }
    const PixelFormat& f = pixels.Format();
    if (layout.offset == 0 && f.redMax == 255 && f.greenMax == 255 && f.blueMax == 255 &&
        f.redShift == 16 && f.greenShift == 8 && f.blueShift == 0) {
        visit(compact_readers::Stored24{});
    } else {
        visit(compact_readers::AnyThree{&pixels, layout.offset == 0 ? 0u : 8u});
    }
}

} // namespace corvex::viewer
