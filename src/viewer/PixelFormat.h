#pragma once

#include <array>
#include <cstdint>

namespace corvex::viewer {

class WireCursor;
class WireWriter;

// The 16-byte RFB pixel format record. The three maxima are held in host order.
struct PixelFormat {
    static constexpr int WireSize = 16;

    std::uint8_t bitsPerPixel = 0;
    std::uint8_t depth = 0;
    std::uint8_t bigEndian = 0;
    std::uint8_t trueColour = 0;
    std::uint16_t redMax = 0;
    std::uint16_t greenMax = 0;
    std::uint16_t blueMax = 0;
    std::uint8_t redShift = 0;
    std::uint8_t greenShift = 0;
    std::uint8_t blueShift = 0;

    // The three bytes that end the wire record.
    using Padding = std::array<std::uint8_t, 3>;

    // Reads the record's fields from its wire layout (maxima big-endian); the three padding
    // bytes after them are left to the caller.
    static PixelFormat FromWire(WireCursor& fields);
    // Writes the record in its wire layout, with the given padding bytes: in place in a
    // message, or into the WireSize bytes at `bytes`.
    void ToWire(WireWriter& fields, const Padding& padding = {}) const;
    void ToWire(std::uint8_t* bytes, const Padding& padding = {}) const;
    // 8 bits per pixel, true colour, red 3 bits at 0, green 3 bits at 3, blue 2 bits at 6.
    static PixelFormat EightBit();

    int BytesPerPixel() const { return bitsPerPixel / 8; }
    bool operator==(const PixelFormat&) const = default;
};

} // namespace corvex::viewer
