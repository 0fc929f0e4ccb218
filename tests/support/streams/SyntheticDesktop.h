#pragma once

#include <cstdint>
#include <vector>

namespace corvex::support {

// A desktop-like screen to encode: a gradient wallpaper, overlapping windows with title bars,
// text-like glyph lines and a photo-like panel. Everything is a pure function of the moment
// (windows move with it) and of the scroll offset (the layout repeats downwards), so a
// scrolled screen equals the previous one moved up.
class SyntheticDesktop {
public:
    SyntheticDesktop(int width, int height);

    // The screen at moment t, scrolled up by scroll rows, as 0xRRGGBB values, rows top-down.
    std::vector<std::uint32_t> Render(int t, int scroll) const;

private:
    std::uint32_t Pixel(int x, int y, int t) const;

    int width_;
    int height_;
};

} // namespace corvex::support
