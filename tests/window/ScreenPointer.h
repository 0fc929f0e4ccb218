#pragma once

#include <cstdint>
#include <vector>

namespace corvex::shell::test {

// The pointer's image as the X server shows it on the screen: 0xAARRGGBB, rows from the top.
struct ScreenPointer {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb;
};

// Read from the display named by DISPLAY; empty when it cannot be read.
ScreenPointer PointerOnScreen();

} // namespace corvex::shell::test
