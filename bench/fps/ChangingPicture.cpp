// Fills the root window of an X display with a different full-screen picture every frame,
// as fast as the server takes them: each picture is put whole and waited for (XSync) before
// the next. Runs until it is killed. The display comes from DISPLAY.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Pictures = 8; // at most 8: n must fit in three bits
constexpr int Square = 20;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

constexpr std::array<std::uint32_t, 8> Palette = {0xE04030, 0x30A050, 0x3060D0, 0xF0C020,
                                                  0x8040B0, 0x20B0C0, 0xF0F0F0, 0x202020};

// Picture n: squares shifted by n steps, in colours rotated by n. The low three bits of blue
// hold n, so every pixel differs between any two pictures: whichever pictures the server
// skips, each update it sends covers the whole screen.
std::uint32_t PixelOf(int n, int x, int y) {
    const int column = (x + 5 * n) / Square;
    const int row = (y + 3 * n) / Square;
    const std::uint32_t colour =
        Palette[static_cast<std::size_t>((column + 2 * row + n) % Palette.size())];
    return (colour & ~0x7u) | static_cast<std::uint32_t>(n);
}

ImagePtr MakePicture(Display* display, int n, int width, int height) {
    const int screen = DefaultScreen(display);
    auto* pixels = static_cast<std::uint32_t*>(
        std::malloc(static_cast<std::size_t>(width) * height * sizeof(std::uint32_t)));
    if (pixels == nullptr)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = PixelOf(n, x, y);
    // XDestroyImage frees the pixels.
    ImagePtr image(XCreateImage(display, DefaultVisual(display, screen),
                                static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                reinterpret_cast<char*>(pixels), static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 32, 0));
    if (image == nullptr)
        std::free(pixels);
    return image;
}

} // namespace

int main() {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display.get());
    if (DefaultDepth(display.get(), screen) != 24) {
        std::fprintf(stderr, "the display must have depth 24\n");
        return 1;
    }
    const int width = DisplayWidth(display.get(), screen);
    const int height = DisplayHeight(display.get(), screen);
    std::vector<ImagePtr> pictures;
    for (int n = 0; n < Pictures; ++n) {
        pictures.push_back(MakePicture(display.get(), n, width, height));
        if (pictures.back() == nullptr) {
            std::fprintf(stderr, "cannot make the pictures\n");
            return 1;
        }
    }
    const Window root = RootWindow(display.get(), screen);
    const GC gc = DefaultGC(display.get(), screen);
    for (std::size_t frame = 0;; ++frame) {
        XPutImage(display.get(), root, gc, pictures[frame % pictures.size()].get(), 0, 0, 0, 0,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display.get(), False);
    }
}
