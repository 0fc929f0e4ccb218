/*
 * Renders a deterministic desktop picture one pixel at a time. Pixel finds the topmost window
 * covering a point, or falls back to the wallpaper gradient. WindowPixel then paints the border,
 * title bar, photo panel, glyph text or plain body. Glyph layout and shapes come from a fixed
 * integer hash of seeds, so the same inputs always give the same pixels. A scrolled row maps to a
 * page and a row within it, and each page repeats the window layout with different text seeds.
 */
#include "streams/SyntheticDesktop.h"

#include <array>
#include <cmath>

namespace corvex::support {

namespace {

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Mixes the three inputs with unsigned wrap-around; every text choice below depends only on
    // these hashes.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

std::uint32_t Rgb(int r, int g, int b) {
    const auto clamp = [](int v) {
        return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    // Each channel is clamped before packing as 0xRRGGBB, so photo noise that overshoots 255
    // saturates instead of spilling into the neighbouring channel.
    return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

struct Window {
    int x, y, w, h;   // at moment 0
    int dx, dy;       // movement per moment
    std::uint32_t id; // seeds the text
    std::uint32_t body;
    bool dark; // coloured text on a dark body, like a code editor
    bool photo;
};

// Later entries lie on top, because Pixel scans this array in reverse and the first window that
// covers a point wins.
constexpr std::array<Window, 3> Windows{{
    {80, 60, 900, 620, 60, 30, 1, 0xF4F4F4, false, false},
    {700, 300, 1000, 560, -40, 20, 2, 0xFFFFFF, false, true},
    {1200, 100, 560, 420, -30, 50, 3, 0x1E1E1E, true, false},
}};

constexpr int TitleHeight = 24;
constexpr int LineHeight = 18;
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 12;
constexpr int Margin = 8;

// Text-like detail: lines of glyphs from a small alphabet, words separated by gaps.
bool GlyphInk(int x, int y, std::uint32_t seed, bool& coloured, std::uint32_t& word) {
    // A text line is LineHeight rows, of which only the first GlyphHeight carry ink. A glyph cell
    // is GlyphWidth columns, with the first and last columns kept blank as spacing.
    const int line = y / LineHeight;
    const int gy = y % LineHeight;
    const int column = x / GlyphWidth;
    const int gx = x % GlyphWidth;
    if (gy >= GlyphHeight || gx == 0 || gx == GlyphWidth - 1)
        return false;
    const std::uint32_t lineHash = Hash(seed, static_cast<std::uint32_t>(line), 7);
    // Each line holds 10 to 99 cells, and any line whose hash is divisible by 11 stays empty.
    // Example: a lineHash of 23 gives a length of 33, and the line is not blank.
    const int lineLength = 10 + static_cast<int>(lineHash % 90);
    if (column >= lineLength || lineHash % 11 == 0)
        return false;
    const std::uint32_t cell =
        Hash(seed, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column));
    if (cell % 6 == 0)
        return false; // a blank between words
    // Six neighbouring cells share one word hash, so the dark palette colour changes once per
    // group of six columns.
    word = Hash(seed, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column / 6));
    coloured = lineHash % 5 == 1;
    const std::uint32_t glyph = cell % 64;
    // The shape depends only on cell % 64, so at most 64 distinct glyphs recur, each with about
    // 38% of its pixels inked.
    return Hash(glyph, static_cast<std::uint32_t>(gx), static_cast<std::uint32_t>(gy)) % 100 < 38;
}

std::uint32_t Wallpaper(int x, int y, int width, int height) {
    return Rgb(30 + 40 * y / height, 60 + 80 * x / width, 120 + 60 * (x + y) / (width + height));
}

std::uint32_t Photo(int x, int y) {
    const double fx = x, fy = y;
    const int noise = static_cast<int>(
        Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 99) % 16);
    return Rgb(static_cast<int>(128 + 100 * std::sin(fx / 23 + fy / 41)) + noise,
               static_cast<int>(120 + 90 * std::cos(fx / 37 - fy / 19)) + noise,
               static_cast<int>(110 + 80 * std::sin((fx + fy) / 29)) + noise);
}

std::uint32_t WindowPixel(const Window& win, int x, int y) {
    if (x == 0 || y == 0 || x == win.w - 1 || y == win.h - 1)
        return 0x404040;
    bool coloured = false;
    std::uint32_t word = 0;
    if (y < TitleHeight) {
        // Shade runs from 0 at the left edge towards 255. At the middle of a window it is about
        // 127, which gives a red channel of 42 + 85*127/255 = 84.
        const int shade = 255 * x / win.w;
        // The title uses seed id*1000 so it differs from the body text, is offset past the margin,
        // and is drawn only in the first 300 columns.
        if (x > 2 * Margin && y > 5 &&
            GlyphInk(x - 2 * Margin, y - 5, win.id * 1000, coloured, word) && x < 300)
            return 0xFFFFFF;
        return Rgb(0x2A + (0x7F - 0x2A) * shade / 255, 0x5F + (0xB0 - 0x5F) * shade / 255,
                   0xA8 + (0xE8 - 0xA8) * shade / 255);
    }
    const int bx = x - Margin;
    const int by = y - TitleHeight - Margin;
    if (win.photo && bx >= 520 && bx < 880 && by >= 40 && by < 280)
        return Photo(bx, by);
    if (bx >= 0 && by >= 0 && bx < win.w - 2 * Margin && GlyphInk(bx, by, win.id, coloured, word)) {
        if (win.dark) {
            static constexpr std::array<std::uint32_t, 4> Palette{0xD4D4D4, 0x569CD6, 0xCE9178,
                                                                  0x6A9955};
            return Palette[word % Palette.size()];
        }
        return coloured ? 0x1A4FC0 : 0x202020;
    }
    return win.body;
}

} // namespace

SyntheticDesktop::SyntheticDesktop(int width, int height) : width_(width), height_(height) {}

std::vector<std::uint32_t> SyntheticDesktop::Render(int t, int scroll) const {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x)
            pixels[static_cast<std::size_t>(y) * width_ + x] = Pixel(x, y + scroll, t);
    }
    return pixels;
}

std::uint32_t SyntheticDesktop::Pixel(int x, int docY, int t) const {
    // Windows swing back and forth over six positions, so they stay on the screen.
    const int swing = t % 10 < 5 ? t % 10 : 10 - t % 10;
    // Rows past the screen height fall on the next page. The page number shifts each window's id
    // by 10, so text differs between pages while positions repeat.
    const int y = docY % height_;
    const int page = docY / height_;
    for (auto it = Windows.rbegin(); it != Windows.rend(); ++it) {
        const int left = it->x + it->dx * swing;
        const int top = it->y + it->dy * swing;
        if (x >= left && x < left + it->w && y >= top && y < top + it->h) {
            Window win = *it;
            win.id += static_cast<std::uint32_t>(page) * 10;
            return WindowPixel(win, x - left, y - top);
        }
    }
    return Wallpaper(x, y, width_, height_);
}

} // namespace corvex::support
