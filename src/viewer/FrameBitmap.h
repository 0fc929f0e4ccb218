#pragma once

#include <cstdint>
#include <vector>

namespace corvex::viewer {

// The 32-bit frame buffer: rows top-down, each pixel stored as 0xFFRRGGBB (Qt's RGB32 and
// X11's native layout). Colour values handed in use the protocol-side layout: red in bits
// 0-7, green in 8-15, blue in 16-23; the bitmap converts when it stores. Every operation
// clips to the bitmap: nothing is ever written outside it.
class FrameBitmap {
public:
    FrameBitmap(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes from one row to the next.
    int Stride() const { return width_ * 4; }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }

    // Colour value (red low) to stored pixel (0xFFRRGGBB).
    static constexpr std::uint32_t ToStored(std::uint32_t colour) {
        return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) |
               ((colour >> 16) & 0xFFu);
    }
    // Stored pixel back to a colour value.
    static constexpr std::uint32_t ToColour(std::uint32_t stored) {
        return ((stored >> 16) & 0xFFu) | (stored & 0xFF00u) | ((stored & 0xFFu) << 16);
    }

    void SetPixel(int x, int y, std::uint32_t colour);
    std::uint32_t GetPixel(int x, int y) const; // colour value; 0 outside the bitmap
    // Fills [left, right) x [top, bottom), clipped.
    void FillRect(int left, int top, int right, int bottom, std::uint32_t colour);
    // Copies the w x h area at (srcX, srcY) to (dstX, dstY) as if through a temporary copy
    // (areas may overlap). Parts of either area outside the bitmap are not copied.
    void CopyRect(int srcX, int srcY, int w, int h, int dstX, int dstY);

private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace corvex::viewer
