/*
 * Converts 0xRRGGBB colours to pixel values of a StreamFormat and back, and a format to its
 * 16-byte wire record and back. Pack scales each channel down with rounding, ToRgb scales it up
 * with truncation, so a round trip can change a colour when a maximum is below 255.
 */
#include "streams/StreamFormat.h"

#include "viewer/WireCursor.h"

namespace corvex::support {

namespace {

std::uint32_t Quantise(std::uint32_t channel, std::uint32_t max) {
    // Rounds to nearest: channel 200 with max 7 gives (1400 + 127) / 255 = 5. The result never
    // exceeds max for channels up to 255.
    return (channel * max + 127) / 255;
}

std::uint32_t Expand(std::uint32_t value, unsigned shift, std::uint32_t max) {
    // max 0 gives 0 instead of dividing by zero; value 5 with max 7 gives 5 * 255 / 7 = 182.
    return max == 0 ? 0 : ((value >> (shift % 32)) & max) * 255 / max;
}

} // namespace

StreamFormat StreamFormat::TrueColour32() {
    return StreamFormat{};
}

StreamFormat StreamFormat::EightBit332() {
    // Order: bits per pixel, depth, big-endian, true colour, the three maxima, the three shifts.
    return StreamFormat{8, 8, 0, 1, 7, 7, 3, 0, 3, 6};
}

std::array<std::uint8_t, 16> StreamFormat::ToWire() const {
    // Maxima go high byte first; the last three bytes are padding.
    return {bitsPerPixel,
            depth,
            bigEndian,
            trueColour,
            static_cast<std::uint8_t>(redMax >> 8),
            static_cast<std::uint8_t>(redMax),
            static_cast<std::uint8_t>(greenMax >> 8),
            static_cast<std::uint8_t>(greenMax),
            static_cast<std::uint8_t>(blueMax >> 8),
            static_cast<std::uint8_t>(blueMax),
            redShift,
            greenShift,
            blueShift,
            0,
            0,
            0};
}

StreamFormat StreamFormat::FromWire(const std::array<std::uint8_t, 16>& wire) {
    const auto max = [&](int at) { return viewer::ReadU16(&wire[at]); };
    return StreamFormat{wire[0], wire[1], wire[2],  wire[3],  max(4),
                        max(6),  max(8),  wire[10], wire[11], wire[12]};
}

std::uint32_t StreamFormat::Pack(std::uint32_t rgb) const {
    const std::uint32_t r = (rgb >> 16) & 0xFF;
    const std::uint32_t g = (rgb >> 8) & 0xFF;
    const std::uint32_t b = rgb & 0xFF;
    return (Quantise(r, redMax) << redShift) | (Quantise(g, greenMax) << greenShift) |
           (Quantise(b, blueMax) << blueShift);
}

std::uint32_t StreamFormat::ToRgb(std::uint32_t value) const {
    return (Expand(value, redShift, redMax) << 16) | (Expand(value, greenShift, greenMax) << 8) |
           Expand(value, blueShift, blueMax);
}

} // namespace corvex::support
