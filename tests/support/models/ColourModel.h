#pragma once

// What the decoders must make of pixel bytes, written from the colour rules alone (not from
// the converter), and a plain frame that a test paints with them as the expected picture.

#include "viewer/FrameBitmap.h"
#include "viewer/PixelFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ios>
#include <sstream>
#include <vector>

namespace corvex::viewer::test::colour_model {

// A pixel's bytes as one value: least significant byte first, whatever the big-endian flag of
// the format says.
inline std::uint32_t PixelValue(const PixelFormat& format, const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    for (int i = format.BytesPerPixel() - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// One channel scaled from 0..max to 0..255, in unsigned 32-bit arithmetic, truncating.
// Shift counts are taken modulo 32. The maximum must not be 0.
inline std::uint32_t ScaledChannel(std::uint32_t value, unsigned shift, std::uint32_t max) {
    return ((value >> (shift % 32)) & max) * 255u / max;
}

// The 8 bits at the shift, unscaled.
inline std::uint32_t ByteChannel(std::uint32_t value, unsigned shift) {
    return (value >> (shift % 32)) & 255u;
}

// Colour value: red in bits 0-7, green 8-15, blue 16-23.
constexpr std::uint32_t Colour(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// A solid colour (backgrounds, foregrounds, sub-rectangles): every channel is scaled by its
// maximum, at every pixel size.
inline std::uint32_t SolidColour(const PixelFormat& format, const std::uint8_t* bytes) {
    const std::uint32_t v = PixelValue(format, bytes);
    return Colour(ScaledChannel(v, format.redShift, format.redMax),
                  ScaledChannel(v, format.greenShift, format.greenMax),
                  ScaledChannel(v, format.blueShift, format.blueMax));
}

// A pixel of a block (Raw rectangles, raw tiles): scaled at 8 and 16 bits per pixel; at 32
// the 8 bits at each shift are taken as they are and the maxima are not used.
inline std::uint32_t BlockColour(const PixelFormat& format, const std::uint8_t* bytes) {
    if (format.bitsPerPixel != 32) {
        return SolidColour(format, bytes);
    }
    const std::uint32_t v = PixelValue(format, bytes);
    return Colour(ByteChannel(v, format.redShift), ByteChannel(v, format.greenShift),
                  ByteChannel(v, format.blueShift));
}

// The expected picture: colour values, black to begin with; every write is clipped to it.
class ModelFrame {
public:
    ModelFrame(int width, int height)
        : width_(width), height_(height), colours_(static_cast<std::size_t>(width) * height) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t At(int x, int y) const { return colours_[Index(x, y)]; }

    // Fills [left, right) x [top, bottom).
    void Fill(int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, width_); ++x) {
                colours_[Index(x, y)] = colour;
            }
        }
    }
    void Set(int x, int y, std::uint32_t colour) { Fill(x, y, x + 1, y + 1, colour); }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    int width_;
    int height_;
    std::vector<std::uint32_t> colours_;
};

// Every pixel of the frame equals the model's; otherwise the first difference and a count.
inline ::testing::AssertionResult SamePicture(const FrameBitmap& frame, const ModelFrame& model) {
    if (frame.Width() != model.Width() || frame.Height() != model.Height()) {
        return ::testing::AssertionFailure() << "the frame's size differs from the model's";
    }
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < model.Height(); ++y) {
        for (int x = 0; x < model.Width(); ++x) {
            if (frame.GetPixel(x, y) != model.At(x, y) && wrong++ == 0) {
                first << "pixel (" << x << ", " << y << ") is " << std::hex << frame.GetPixel(x, y)
                      << ", expected " << model.At(x, y) << std::dec;
            }
        }
    }
    if (wrong > 0) {
        return ::testing::AssertionFailure() << first.str() << "; " << wrong << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

} // namespace corvex::viewer::test::colour_model
