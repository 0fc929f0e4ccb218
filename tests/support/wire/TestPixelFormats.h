#pragma once

#include "viewer/PixelFormat.h"

#include <cstdint>

namespace corvex::viewer::test {

// A little-endian true-colour format.
inline PixelFormat TrueColour(int bits, int depth, int redMax, int greenMax, int blueMax,
                              int redShift, int greenShift, int blueShift) {
    PixelFormat f;
    f.bitsPerPixel = static_cast<std::uint8_t>(bits);
    f.depth = static_cast<std::uint8_t>(depth);
    f.trueColour = 1;
    f.redMax = static_cast<std::uint16_t>(redMax);
    f.greenMax = static_cast<std::uint16_t>(greenMax);
    f.blueMax = static_cast<std::uint16_t>(blueMax);
    f.redShift = static_cast<std::uint8_t>(redShift);
    f.greenShift = static_cast<std::uint8_t>(greenShift);
    f.blueShift = static_cast<std::uint8_t>(blueShift);
    return f;
}

// 32 bits per pixel, depth 24, red at 16, green at 8, blue at 0 (what most servers send).
inline PixelFormat Format32() {
    return TrueColour(32, 24, 255, 255, 255, 16, 8, 0);
}

// 16 bits per pixel, 5-6-5, red at 11.
inline PixelFormat Format16() {
    return TrueColour(16, 16, 31, 63, 31, 11, 5, 0);
}

} // namespace corvex::viewer::test
