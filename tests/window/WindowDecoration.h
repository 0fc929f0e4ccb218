#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::shell::test {

// What a top-level window tells the window manager to show on its frame and in task bars,
// read from the X server: its title and the largest image of its icon (0xAARRGGBB, rows
// from the top; none when the window has no icon).
struct WindowDecoration {
    std::string title; // UTF-8
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<std::uint32_t> iconArgb;
};

// Read from the display named by DISPLAY.
WindowDecoration DecorationOf(unsigned long window);

} // namespace corvex::shell::test
