#pragma once

#include <cstdint>
#include <vector>

namespace corvex::support {

// An area of the frame buffer, in pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// A screen as pixel values of the stream's format, rows top-down.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;

    std::uint32_t At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

} // namespace corvex::support
