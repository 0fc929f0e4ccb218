#pragma once

#include "viewer/PixelFormat.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

class FrameBitmap;

// Turns packed pixel values of the format in force into colour values (red in bits 0-7,
// green 8-15, blue 16-23) and writes blocks of them into the frame bitmap.
class PixelConverter {
public:
    explicit PixelConverter(const PixelFormat& format = PixelFormat::EightBit());

    void SetFormat(const PixelFormat& format);
    const PixelFormat& Format() const { return format_; }
    int BytesPerPixel() const { return bytesPerPixel_; }

    // One pixel value (assembled least significant byte first) to a colour value; every
    // channel is scaled by its maximum.
    std::uint32_t PixelToColor(std::uint32_t value) const;
    // Assembles one pixel of BytesPerPixel() bytes, least significant byte first.
    std::uint32_t ReadPixel(const std::uint8_t* bytes) const;
    // Writes width x height packed pixels, rows from the top without padding, at (x, y).
    // Formats of other than 8, 16 or 32 bits per pixel write nothing; pixels outside the
    // bitmap are not written.
    void DrawPixelBlock(FrameBitmap& frame, const std::uint8_t* data, int x, int y, int width,
                        int height) const;

private:
    PixelFormat format_;
    int bytesPerPixel_ = 1;
    // Per channel (red, green, blue): field value 0..max scaled to 0..255.
    std::array<std::vector<std::uint8_t>, 3> channelScale_;
    // 8 and 16 bits per pixel: pixel value to stored frame pixel.
    std::vector<std::uint32_t> storedTable_;
};

} // namespace corvex::viewer
