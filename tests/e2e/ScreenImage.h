#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvex::e2e {

// An RGB picture; colours as the viewer holds them: red in bits 0-7, green 8-15, blue 16-23.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The server display's root window, read with xwd. Channels narrower than 8 bits are widened
// as the viewer widens them (value x 255 / max, truncated).
std::optional<ScreenImage> CaptureScreen(const std::string& displayName,
                                         const std::string& scratchFile);
// A binary PPM (P6, maximum 255) as written by corvex-probe.
std::optional<ScreenImage> ReadPpm(const std::string& path);
// Parses an xwd dump (ZPixmap, true colour, 16 or 32 bits per pixel).
std::optional<ScreenImage> ParseXwd(const std::string& data);

// Where two pictures differ: the count of pixels whose channels differ by more than the
// tolerance of each channel (red, green, blue), and the first such pixel.
struct Difference {
    long count = 0;
    int firstX = -1;
    int firstY = -1;
};
Difference Compare(const ScreenImage& a, const ScreenImage& b, int redTolerance = 0,
                   int greenTolerance = 0, int blueTolerance = 0);

} // namespace corvex::e2e
