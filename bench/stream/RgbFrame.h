#pragma once

#include <cstdint>
#include <vector>

namespace corvex::bench {

// A frame as 0xRRGGBB values, rows top-down: the common ground on which the final frames of
// the receivers are compared.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const RgbFrame&) const = default;
};

} // namespace corvex::bench
