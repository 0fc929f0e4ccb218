#pragma once

#include <array>
#include <cstdint>

namespace corvex::support {

// The pixel format a stream's bytes are in, as a server announces it in ServerInit. Kept
// apart from the viewer's own record so that the references never depend on the product.
struct StreamFormat {
    std::uint8_t bitsPerPixel = 32;
    std::uint8_t depth = 24;
    std::uint8_t bigEndian = 0;
    std::uint8_t trueColour = 1;
    std::uint16_t redMax = 255;
    std::uint16_t greenMax = 255;
    std::uint16_t blueMax = 255;
    std::uint8_t redShift = 16;
    std::uint8_t greenShift = 8;
    std::uint8_t blueShift = 0;

    // 32 bits per pixel, red at 16, green at 8, blue at 0 (what Xvnc announces).
    static StreamFormat TrueColour32();
    // 8 bits per pixel, red 3 bits at 0, green 3 bits at 3, blue 2 bits at 6.
    static StreamFormat EightBit332();

    int BytesPerPixel() const { return bitsPerPixel / 8; }
    // The 16-byte wire record (maxima big-endian, three padding bytes).
    std::array<std::uint8_t, 16> ToWire() const;
    static StreamFormat FromWire(const std::array<std::uint8_t, 16>& wire);
    // Packs an 8-bit-per-channel colour into a pixel value (each channel scaled down with
    // rounding, as servers quantise).
    std::uint32_t Pack(std::uint32_t rgb) const;
    // A pixel value to 0xRRGGBB with the viewer's conversion: channel * 255 / max, truncated.
    std::uint32_t ToRgb(std::uint32_t value) const;
};

} // namespace corvex::support
