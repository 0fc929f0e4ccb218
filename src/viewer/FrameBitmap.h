#pragma once

#include "viewer/ZeroedPixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvex::viewer {

// The 32-bit frame buffer: rows top-down, each pixel stored as 0xFFRRGGBB (Qt's RGB32 and
// X11's native layout). Colour values handed in use the protocol-side layout: red in bits
// 0-7, green in 8-15, blue in 16-23; the bitmap converts when it stores. Every operation
// clips to the bitmap: nothing is ever written outside it.
//
// A new frame is black: its memory starts zeroed and is not filled, so that taking on a
// frame of any size costs only its allocation (the update that follows paints it). A pixel
// not yet written therefore holds 0, black with its top byte clear; nothing reads the top
// byte as colour.
//
// Rows start on a 64-byte cache line and take an odd number of lines, Stride() bytes apart.
// With rows of a power-of-two size (1024 pixels are 4 KiB) the rows of a tile or of a
// vertical stroke would all fall into the same few cache sets and evict each other, which
// makes small fills several times slower.
class FrameBitmap {
public:
    // The cache line size the rows are laid out for.
    static constexpr std::size_t CacheLine = ZeroedPixels::Alignment;

    FrameBitmap(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes from one row to the next.
    int Stride() const { return stride_ * 4; }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * stride_;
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
    void FillRect(int left, int top, int right, int bottom, std::uint32_t colour) {
        FillStored(left, top, right, bottom, ToStored(colour));
    }
    // The same with a pixel already in the stored layout (0xFFRRGGBB).
    void FillStored(int left, int top, int right, int bottom, std::uint32_t stored) {
        left = left < 0 ? 0 : left;
        top = top < 0 ? 0 : top;
        right = right > width_ ? width_ : right;
        bottom = bottom > height_ ? height_ : bottom;
        if (left < right && top < bottom) {
            FillBlock(Row(top) + left, right - left, bottom - top, stride_, stored);
        }
    }

    // A part of the bitmap known to lie wholly inside it, for runs of fills placed relative
    // to its corner (sub-rectangles of a tile or a rectangle) that need no clipping.
    class Area {
    public:
        // Whether the w x h block at (x, y) of the area is non-empty and inside the area.
        bool Holds(int x, int y, int w, int h) const {
            return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= width_ && y + h <= height_;
        }
        // Fills a block for which Holds is true.
        [[gnu::always_inline]] void Fill(int x, int y, int w, int h, std::uint32_t stored) const {
            FillBlock(origin_ + static_cast<std::ptrdiff_t>(y) * stride_ + x, w, h, stride_,
                      stored);
        }

    private:
        friend class FrameBitmap;
        std::uint32_t* origin_ = nullptr;
        int stride_ = 0;
        int width_ = 0; // 0 x 0 when the part does not lie inside the bitmap
        int height_ = 0;
    };
    // The w x h part at (x, y); it holds nothing unless it lies wholly inside the bitmap.
    Area AreaAt(int x, int y, int w, int h) {
        Area area;
        if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x <= width_ - w && y <= height_ - h) {
            area.origin_ = Row(y) + x;
            area.stride_ = stride_;
            area.width_ = w;
            area.height_ = h;
        }
        return area;
    }

    // Copies the w x h area at (srcX, srcY) to (dstX, dstY) as if through a temporary copy
    // (areas may overlap). Parts of either area outside the bitmap are not copied.
    void CopyRect(int srcX, int srcY, int w, int h, int dstX, int dstY);

private:
    // Fills n pixels in each of `rows` rows, `stride` pixels apart. Fills in Hextile and RRE
    // are mostly a few pixels wide, so the width picks one of a few row patterns once, and
    // rows up to 16 pixels take at most four stores, overlapping where the width is between.
    [[gnu::always_inline]] static void FillBlock(std::uint32_t* row, int n, int rows, int stride,
                                                 std::uint32_t stored) {
        std::uint32_t* const end = row + static_cast<std::ptrdiff_t>(rows) * stride;
        const auto eachRow = [&](auto fillRow) {
            for (; row < end; row += stride) {
                fillRow(row);
            }
        };
        if (n == 1) { // the commonest: a dot or a vertical stroke
            eachRow([=](std::uint32_t* r) { *r = stored; });
            return;
        }
        if (n <= 4) {
            const std::uint64_t two = std::uint64_t{stored} << 32 | stored;
            eachRow([&](std::uint32_t* r) {
                std::memcpy(r, &two, 8);
                std::memcpy(r + n - 2, &two, 8);
            });
            return;
        }
        const std::uint32_t four[4] = {stored, stored, stored, stored};
        if (n <= 8) {
            eachRow([&](std::uint32_t* r) {
                std::memcpy(r, four, 16);
                std::memcpy(r + n - 4, four, 16);
            });
            return;
        }
        if (n <= 16) {
            eachRow([&](std::uint32_t* r) {
                std::memcpy(r, four, 16);
                std::memcpy(r + 4, four, 16);
                std::memcpy(r + n - 8, four, 16);
                std::memcpy(r + n - 4, four, 16);
            });
            return;
        }
        eachRow([=](std::uint32_t* r) { std::fill_n(r, n, stored); });
    }

    int width_;
    int height_;
    int stride_; // pixels
    ZeroedPixels pixels_;
};

} // namespace corvex::viewer
