/*
 * Builds little-endian true-colour pixel formats for the viewer tests: a general builder from
 * bits, depth, channel maxima and shifts, plus two fixed 32-bit and 16-bit formats.
 */
#pragma once

#include "viewer/PixelFormat.h"

#include <cstdint>

namespace corvex::viewer::test {

// A little-endian true-colour format.
inline PixelFormat TrueColour(int bits, int depth, int redMax, int greenMax, int blueMax,
                              int redShift, int greenShift, int blueShift) {
    // Every argument is narrowed to its field's width with no range check, so a maximum above
    // 65535 or a shift above 255 wraps.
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
    PixelFormat f;
    f.bitsPerPixel = 32;
    f.depth = 24;
    f.trueColour = 1;
    // Maxima of 255 at shifts 16, 8 and 0 fill the low three bytes, and the top byte carries
    // nothing.
    f.redMax = f.greenMax = f.blueMax = 255;
    f.redShift = 16;
    f.greenShift = 8;
    f.blueShift = 0;
    return f;
}

// 16 bits per pixel, 5-6-5, red at 11.
inline PixelFormat Format16() {
    PixelFormat f;
    f.bitsPerPixel = 16;
    f.depth = 16;
    f.trueColour = 1;
    // Red and blue get 5 bits (max 31) and green 6 bits (max 63), so the wire value 0xF81F gives
    // red 31, green 0 and blue 31.
    f.redMax = 31;
    f.greenMax = 63;
    f.blueMax = 31;
    f.redShift = 11;
    f.greenShift = 5;
    f.blueShift = 0;
    return f;
}

} // namespace corvex::viewer::test
