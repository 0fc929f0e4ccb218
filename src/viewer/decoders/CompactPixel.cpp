#include "viewer/decoders/CompactPixel.h"

namespace corvex::viewer {

namespace {

// The bits of a pixel value that carry colour; a shift that moves a channel past 32 bits
// leaves bits above them.
std::uint64_t ColourBits(const PixelFormat& f) {
    const auto channel = [](std::uint16_t max, std::uint8_t shift) {
        return shift < 48 ? std::uint64_t{max} << shift : ~std::uint64_t{0};
    };
    return channel(f.redMax, f.redShift) | channel(f.greenMax, f.greenShift) |
           channel(f.blueMax, f.blueShift);
}

} // namespace

CompactPixelLayout CompactLayoutOf(const PixelFormat& format) {
    const int whole = format.BytesPerPixel();
    if (format.trueColour == 0 || format.bitsPerPixel != 32 || format.depth > 24) {
        return {whole, 0};
    }
    const std::uint64_t bits = ColourBits(format);
    const bool inLowThree = bits < (std::uint64_t{1} << 24);
    const bool inHighThree = bits < (std::uint64_t{1} << 32) && (bits & 0xFFu) == 0;
    // The byte left out is the last one sent when it is the most significant (little-endian)
    // or the least significant (big-endian) and carries no colour; else the first one.
    const bool bigEndian = format.bigEndian != 0;
    if ((inLowThree && !bigEndian) || (inHighThree && bigEndian)) {
        return {3, 0};
    }
    if ((inHighThree && !bigEndian) || (inLowThree && bigEndian)) {
        return {3, 1};
    }
    return {whole, 0};
}

} // namespace corvex::viewer
