/*
 * Reads back what a viewer shows on the local X display. Locate grabs the whole root window and
 * stores the position of the first full marker square. Pixel then grabs one pixel offset from that
 * origin and returns its low 24 bits. An error handler that ignores X errors is installed so that
 * a grab outside the screen yields no image instead of ending the process.
 */
#include "side/ShownDesktop.h"

#include "side/DesktopScene.h"
#include "side/SceneColours.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace corvex::bench {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

// A read outside the screen fails with an X error; it must not end the benchmark.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// Grabs a region of the root window as a ZPixmap image; a failed grab returns null.
ImagePtr Grab(Display* display, int x, int y, int width, int height) {
    const int screen = DefaultScreen(display);
    return ImagePtr(XGetImage(display, RootWindow(display, screen), x, y,
                              static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap));
}

// Keeps only the low 24 bits of the pixel value, read as 0xRRGGBB.
std::uint32_t At(XImage& image, int x, int y) {
    return static_cast<std::uint32_t>(XGetPixel(&image, x, y)) & 0xFFFFFF;
}

// Whether the whole marker square is shown with its top-left corner at (x, y).
bool MarkerAt(XImage& screen, int x, int y) {
    const Area marker = DesktopScene::Marker;
    // Rejects corners too close to the right or bottom edge, so the square test never reads
    // outside the image.
    if (x + marker.width > screen.width || y + marker.height > screen.height)
        return false;
    for (int dy = 0; dy < marker.height; ++dy)
        for (int dx = 0; dx < marker.width; ++dx)
            if (!Near(At(screen, x + dx, y + dy), MarkerColour))
                return false;
    return true;
}

} // namespace

struct ShownDesktop::Connection {
    std::unique_ptr<Display, DisplayCloser> display;
};

ShownDesktop::ShownDesktop(const std::string& localDisplay)
    : connection_(new Connection{
          std::unique_ptr<Display, DisplayCloser>(XOpenDisplay(localDisplay.c_str()))}) {
    // XSetErrorHandler is process-wide, so it also covers every other X connection in the process.
    XSetErrorHandler(IgnoreError);
}

ShownDesktop::~ShownDesktop() = default;

bool ShownDesktop::Locate() {
    Display* display = connection_->display.get();
    if (display == nullptr)
        return false;
    const int screen = DefaultScreen(display);
    const ImagePtr image =
        Grab(display, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (image == nullptr)
        return false;
    // Rows are scanned top to bottom and left to right, so the first match is the topmost, then
    // leftmost, marker. A single-pixel test guards the full 16x16 check.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (Near(At(*image, x, y), MarkerColour) && MarkerAt(*image, x, y)) {
                // The origin is kept for Pixel. Before a successful Locate it stays at (0,0).
                originX_ = x;
                originY_ = y;
                return true;
            }
    return false;
}

std::optional<std::uint32_t> ShownDesktop::Pixel(int desktopX, int desktopY) {
    Display* display = connection_->display.get();
    // A position outside the screen makes XGetImage fail. The ignoring handler turns that into a
    // null image and then nullopt.
    const ImagePtr image = Grab(display, originX_ + desktopX, originY_ + desktopY, 1, 1);
    if (image == nullptr)
        return std::nullopt;
    return At(*image, 0, 0);
}

} // namespace corvex::bench
