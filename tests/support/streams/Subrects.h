#pragma once

#include "streams/PixelImage.h"

#include <cstdint>
#include <vector>

namespace corvex::support {

// A solid area of one pixel value, relative to the rectangle it was found in.
struct Subrect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::uint32_t value = 0;
};

// The pixel value that covers most of the area.
std::uint32_t MostFrequentValue(const PixelImage& image, const Rect& area);

// Covers every pixel of the area that is not the background with solid sub-rectangles:
// horizontal runs of one value, merged downwards while the run below is identical. Stops
// early (returning what it has) once more than limit sub-rectangles are found.
std::vector<Subrect> FindSubrects(const PixelImage& image, const Rect& area,
                                  std::uint32_t background, std::size_t limit);

} // namespace corvex::support
