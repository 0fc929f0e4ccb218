/*
 * Queries the X server directly, bypassing Qt's scaling, so a test can compare device pixels with
 * what it sent. Each call opens and closes its own display connection.
 */
#include "NativeScreen.h"

#include <QWidget>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace corvex::shell::test {
namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

DisplayHandle OpenDisplay() {
    return {XOpenDisplay(nullptr), XCloseDisplay};
}

} // namespace

QPoint NativeWindowOrigin(const QWidget& window) {
    const DisplayHandle display = OpenDisplay();
    if (!display)
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    // Maps the window's (0, 0) into root coordinates. Without a display the result is (0, 0).
    XTranslateCoordinates(display.get(), static_cast<Window>(window.winId()),
                          DefaultRootWindow(display.get()), 0, 0, &x, &y, &child);
    return {x, y};
}

QImage NativeScreenArea(const QRect& area) {
    const DisplayHandle display = OpenDisplay();
    if (!display)
        return {};
    XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), area.x(), area.y(),
                              static_cast<unsigned>(area.width()),
                              static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    QImage pixels(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            // XGetPixel returns the raw pixel value. Forcing the alpha byte makes every pixel
            // opaque in the QImage.
            pixels.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
        }
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace corvex::shell::test
