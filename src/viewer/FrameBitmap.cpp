#include "viewer/FrameBitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvex::viewer {

namespace {

constexpr int PixelsPerLine = FrameBitmap::CacheLine / sizeof(std::uint32_t);

// Pixels from one row to the next: whole cache lines, an odd number of them.
int RowStride(int width) {
    const int lines = (width + PixelsPerLine - 1) / PixelsPerLine;
    return (lines % 2 == 0 && lines > 0 ? lines + 1 : lines) * PixelsPerLine;
}

} // namespace

FrameBitmap::FrameBitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), stride_(RowStride(width_)),
      pixels_(static_cast<std::size_t>(stride_) * height_) {}

void FrameBitmap::SetPixel(int x, int y, std::uint32_t colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
        Row(y)[x] = ToStored(colour);
    }
}

std::uint32_t FrameBitmap::GetPixel(int x, int y) const {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
        return ToColour(Row(y)[x]);
    }
    return 0;
}

void FrameBitmap::CopyRect(int srcX, int srcY, int w, int h, int dstX, int dstY) {
    // Keep only the offsets i in [0, w) for which both srcX + i and dstX + i lie inside.
    const auto span = [](int src, int dst, int length, int limit) {
        const int first = std::max({0, -src, -dst});
        const int last = std::min({length, limit - src, limit - dst});
        return std::pair{first, last};
    };
    const auto [col0, col1] = span(srcX, dstX, w, width_);
    const auto [row0, row1] = span(srcY, dstY, h, height_);
    if (col0 >= col1 || row0 >= row1) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(col1 - col0) * sizeof(std::uint32_t);
    const int fromX = srcX + col0;
    const int toX = dstX + col0;
    const auto copyRow = [&](int j) {
        std::memmove(Row(dstY + j) + toX, Row(srcY + j) + fromX, bytes);
    };
    // Moving down, copy the bottom row first so no source row is overwritten before use.
    if (dstY > srcY) {
        for (int j = row1 - 1; j >= row0; --j) {
            copyRow(j);
        }
    } else {
        for (int j = row0; j < row1; ++j) {
            copyRow(j);
        }
    }
}

} // namespace corvex::viewer
