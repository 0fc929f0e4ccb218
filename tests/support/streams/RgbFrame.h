#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::support {

// A frame as 0xRRGGBB values, rows top-down: the common ground on which the final frames of
// the receivers are compared.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const RgbFrame&) const = default;
};

// How many pixels of two frames differ; every pixel of the larger one when their sizes do.
inline std::size_t DifferingPixels(const RgbFrame& a, const RgbFrame& b) {
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differing += a.pixels[i] != b.pixels[i];
    return differing;
}

} // namespace corvex::support
