/*
 * Helps rectangle encoders. MostFrequentValue picks an area's background by counting each value it
 * sees. FindSubrects covers the other pixels with solid rectangles by growing horizontal runs
 * downwards, row by row. Both read the image through At with absolute coordinates, but the
 * sub-rectangles returned are relative to the area.
 */
#include "streams/Subrects.h"

#include <algorithm>
#include <unordered_map>

namespace corvex::support {

std::uint32_t MostFrequentValue(const PixelImage& image, const Rect& area) {
    std::unordered_map<std::uint32_t, int> counts;
    // A tie goes to the value that reached the count first, because only a strictly larger count
    // replaces best. For A B B A, B takes over at its second pixel, and A's later second pixel
    // does not replace it.
    std::uint32_t best = image.At(area.x, area.y);
    int bestCount = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x) {
            const std::uint32_t value = image.At(x, y);
            const int count = ++counts[value];
            if (count > bestCount) {
                best = value;
                bestCount = count;
            }
        }
    }
    return best;
}

std::vector<Subrect> FindSubrects(const PixelImage& image, const Rect& area,
                                  std::uint32_t background, std::size_t limit) {
    std::vector<Subrect> found;
    std::vector<std::size_t> open; // indices of the sub-rectangles that reach the row above
    std::vector<std::size_t> next;
    // The limit is checked once per row, so the row in progress still finishes and may add several
    // sub-rectangles past the limit.
    for (int row = 0; row < area.h && found.size() <= limit; ++row) {
        next.clear();
        std::size_t candidate = 0;
        for (int col = 0; col < area.w;) {
            const std::uint32_t value = image.At(area.x + col, area.y + row);
            int end = col + 1;
            while (end < area.w && image.At(area.x + end, area.y + row) == value)
                ++end;
            if (value != background) {
                // open lists the previous row's runs from left to right, so one forward-moving
                // index finds a run starting at col. A run is merged only when x, width and value
                // all match exactly.
                while (candidate < open.size() && found[open[candidate]].x < col)
                    ++candidate;
                if (candidate < open.size()) {
                    Subrect& above = found[open[candidate]];
                    if (above.x == col && above.w == end - col && above.value == value) {
                        ++above.h;
                        next.push_back(open[candidate]);
                        col = end;
                        continue;
                    }
                }
                found.push_back({col, row, end - col, 1, value});
                next.push_back(found.size() - 1);
            }
            col = end;
        }
        std::swap(open, next);
    }
    return found;
}

} // namespace corvex::support
