#pragma once

#include <cstdint>
#include <vector>

namespace corvex::viewer {

// The pointer's shape as the server draws it, for the host to show as its own pointer.
// Pixels are 0xAARRGGBB, rows from the top without padding: opaque where the shape is
// visible, 0 (fully transparent) elsewhere. An empty shape (no pixels) hides the pointer.
struct CursorShape {
    int width = 0;
    int height = 0;
    // The pixel of the shape that sits at the pointer's position; inside the shape.
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb;

    bool Empty() const { return width == 0 || height == 0; }
    bool operator==(const CursorShape&) const = default;
};

} // namespace corvex::viewer
