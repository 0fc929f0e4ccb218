#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvex::bench {

// The server's desktop as a viewer shows it on the local X display: found by its marker
// square, then read back pixel by pixel from the display.
class ShownDesktop {
public:
    explicit ShownDesktop(const std::string& localDisplay);
    ~ShownDesktop();
    ShownDesktop(const ShownDesktop&) = delete;
    ShownDesktop& operator=(const ShownDesktop&) = delete;

    // Looks for the marker on the whole screen; true once found.
    bool Locate();
    // The colour shown at a desktop position (0xRRGGBB), or nothing outside the screen.
    std::optional<std::uint32_t> Pixel(int desktopX, int desktopY);

private:
    struct Connection;

    std::unique_ptr<Connection> connection_;
    int originX_ = 0;
    int originY_ = 0;
};

} // namespace corvex::bench
