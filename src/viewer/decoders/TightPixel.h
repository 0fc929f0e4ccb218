#pragma once

#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

// Tight's pixels: a 32-bit true-colour format of depth 24 with three 8-bit channels sends
// three bytes, red, green and blue, whatever its shifts and byte order; every other format
// sends whole pixels.
inline bool SendsRgbTightPixels(const PixelFormat& f) {
    return f.trueColour != 0 && f.bitsPerPixel == 32 && f.depth == 24 && f.redMax == 255 &&
           f.greenMax == 255 && f.blueMax == 255;
}

inline int TightPixelSize(const PixelFormat& f) {
    return SendsRgbTightPixels(f) ? 3 : f.BytesPerPixel();
}

namespace tight_readers {

// Red, green and blue bytes to the stored layout.
struct Rgb {
    static constexpr std::size_t size = 3;
    std::uint32_t operator()(const std::uint8_t* p) const {
        return 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
};

} // namespace tight_readers

// Calls visit(read) with a function object that turns one Tight pixel's bytes into the stored
// pixel, chosen once for the format in force; read.size is the pixel's byte count.
template <class Visit> void WithTightPixelReader(const PixelConverter& pixels, Visit&& visit) {
    if (SendsRgbTightPixels(pixels.Format())) {
        visit(tight_readers::Rgb{});
    } else {
        pixels.WithStoredReader(visit);
    }
}

} // namespace corvex::viewer
