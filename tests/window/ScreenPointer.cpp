/*
 * Reads the cursor image through XFixes from the display named by DISPLAY and copies its size, hot
 * spot and pixels into a ScreenPointer.
 */
#include "ScreenPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <memory>

namespace corvex::shell::test {

ScreenPointer PointerOnScreen() {
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ScreenPointer pointer;
    if (!display)
        return pointer;
    XFixesCursorImage* image = XFixesGetCursorImage(display.get());
    if (image == nullptr)
        return pointer;
    pointer.width = image->width;
    pointer.height = image->height;
    pointer.hotX = image->xhot;
    pointer.hotY = image->yhot;
    // Each pixel is narrowed to 32 bits before the image is freed.
    for (int i = 0; i < image->width * image->height; ++i)
        pointer.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
    XFree(image);
    return pointer;
}

} // namespace corvex::shell::test
