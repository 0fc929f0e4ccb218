// Sets a photo-like picture as the root window's background of an X display (from DISPLAY),
// prints "ready" and stays connected until it is killed (the server would reset the
// background once its last client leaves). The picture: a sky with a sun, hills with a grass-like
// texture, a lake reflecting the sky, and a caption panel with text in the server's "fixed" font.
// Smooth gradients, fine noise and sharp text, computed from the screen size alone, so the picture
// is the same on every run.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct Rgb {
    double r, g, b;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A fixed pseudo-random value in [0, 1) for a lattice point.
double Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

// Value noise: the lattice values of cells of the given size, smoothly interpolated.
double Noise(double x, double y, double cell, int seed) {
    const double fx = x / cell;
    const double fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const double tx = (fx - ix) * (fx - ix) * (3 - 2 * (fx - ix));
    const double ty = (fy - iy) * (fy - iy) * (3 - 2 * (fy - iy));
    const double top = Hash(ix, iy, seed) + (Hash(ix + 1, iy, seed) - Hash(ix, iy, seed)) * tx;
    const double bottom =
        Hash(ix, iy + 1, seed) + (Hash(ix + 1, iy + 1, seed) - Hash(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

double Texture(double x, double y, int seed) {
    return 0.5 * Noise(x, y, 48, seed) + 0.3 * Noise(x, y, 9, seed + 1) +
           0.2 * Noise(x, y, 2, seed + 2);
}

Rgb Sky(int x, int y, int width, int height) {
    const Rgb zenith{40, 80, 170};
    const Rgb horizon{250, 190, 130};
    Rgb sky = Mix(zenith, horizon, static_cast<double>(y) / (0.55 * height));
    const double sunX = 0.72 * width;
    const double sunY = 0.22 * height;
    const double d = std::hypot(x - sunX, y - sunY) / (0.05 * width);
    sky = Mix(sky, Rgb{255, 245, 210}, d < 1 ? 1.0 : 1.2 / (d * d) - 0.2);
    const double cloud = Noise(x * 0.5, y * 2.0, 60, 7) + 0.5 * Noise(x, y * 2.0, 15, 8);
    return Mix(sky, Rgb{245, 245, 250}, (cloud - 0.85) * 2.0);
}

// The height of hill layer n at column x, in rows from the top.
double HillTop(int layer, int x, int height) {
    const double base = height * (0.42 + 0.08 * layer);
    return base - height * 0.05 * std::sin(x * (0.004 + 0.002 * layer) + layer * 1.7) -
           height * 0.02 * std::sin(x * 0.013 + layer);
}

Rgb PixelAt(int x, int y, int width, int height) {
    const int lakeTop = static_cast<int>(0.78 * height);
    if (y >= lakeTop) {
        const int mirrored = std::max(0, 2 * lakeTop - y - 1);
        const double ripple = Noise(x * 0.3, y * 3.0, 6, 11);
        const Rgb reflected = PixelAt(x, mirrored, width, height);
        return Mix(Mix(reflected, Rgb{20, 50, 90}, 0.35), Rgb{200, 220, 240}, (ripple - 0.8));
    }
    for (int layer = 3; layer >= 0; --layer) {
        if (layer == 0 || y >= HillTop(layer, x, height)) {
            if (layer == 0 && y < HillTop(0, x, height))
                return Sky(x, y, width, height);
            const double depth = (y - HillTop(layer, x, height)) / (0.3 * height);
            const Rgb lit{90.0 + 30 * layer, 150.0 - 10 * layer, 60.0 + 25 * layer};
            const Rgb shade{30.0 + 15 * layer, 70.0, 40.0 + 20 * layer};
            const double grain = Texture(x, y, 20 + layer);
            const Rgb hill = Mix(lit, shade, depth + 0.4 * (grain - 0.5));
            return Mix(hill, Rgb{250, 190, 130}, 0.12 * layer);
        }
    }
    return Sky(x, y, width, height);
}

std::uint32_t Pack(const Rgb& c) {
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

void DrawCaption(Display* display, Pixmap pixmap, int width, int height) {
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    const int left = width / 16;
    const int top = height * 5 / 8;
    XSetForeground(display, gc, 0x202830);
    XFillRectangle(display, pixmap, gc, left, top, 360, 70);
    const char* lines[] = {"Corvex wire test: a photo-like desktop",
                           "gradients, noise, text 0123456789",
                           "The quick brown fox jumps over the lazy dog"};
    const unsigned long colours[] = {0xFFFFFF, 0xF0C040, 0x80D0FF};
    for (int i = 0; i < 3; ++i) {
        XSetForeground(display, gc, colours[i]);
        XDrawString(display, pixmap, gc, left + 10, top + 20 + 20 * i, lines[i],
                    static_cast<int>(std::strlen(lines[i])));
    }
    XFreeGC(display, gc);
}

} // namespace

int main() {
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    const int width = DisplayWidth(d, screen);
    const int height = DisplayHeight(d, screen);
    Visual* visual = DefaultVisual(d, screen);
    if (DefaultDepth(d, screen) != 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        std::fprintf(stderr, "needs a 24-bit true-colour screen (red 16, green 8, blue 0)\n");
        return 1;
    }
    // XDestroyImage frees the pixels.
    auto* pixels = static_cast<std::uint32_t*>(
        std::malloc(static_cast<std::size_t>(width) * height * sizeof(std::uint32_t)));
    if (pixels == nullptr)
        return 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = Pack(PixelAt(x, y, width, height));
    XImage* image =
        XCreateImage(d, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) {
        std::free(pixels);
        return 1;
    }
    const Window root = RootWindow(d, screen);
    const Pixmap pixmap =
        XCreatePixmap(d, root, static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(d, gc);
    XDestroyImage(image);
    DrawCaption(d, pixmap, width, height);
    // The root window keeps the pixmap as its background after its name is freed.
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XFreePixmap(d, pixmap);
    XClearWindow(d, root);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
