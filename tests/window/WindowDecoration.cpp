/*
 * Reads a window's title and largest icon straight from X properties over its own display
 * connection. ReadProperty fetches one property as bytes or longs, depending on the item size the
 * server reports. DecorationOf decodes _NET_WM_NAME into the title and walks the packed images of
 * _NET_WM_ICON. Any failure leaves the defaults: an empty title and a 0 x 0 icon.
 */
#include "WindowDecoration.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>

namespace corvex::shell::test {
namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

// One property's items (8-bit items as bytes, 32-bit ones as longs, as Xlib gives them).
struct Property {
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> longs;
};

Property ReadProperty(Display* display, Window window, const char* name, Atom type) {
    Property property;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, name, False);
    // The length argument counts 32-bit units. A format of 32 comes back from Xlib as one unsigned
    // long per item, which is why the longs vector exists.
    if (XGetWindowProperty(display, window, atom, 0, 1L << 24, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success ||
        data == nullptr)
        return property;
    if (format == 8)
        property.bytes.assign(data, data + count);
    else if (format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        property.longs.assign(items, items + count);
    }
    XFree(data);
    return property;
}

} // namespace

WindowDecoration DecorationOf(unsigned long window) {
    const DisplayHandle display(XOpenDisplay(nullptr), XCloseDisplay);
    WindowDecoration decoration;
    if (!display)
        return decoration;
    const Property title = ReadProperty(display.get(), window, "_NET_WM_NAME",
                                        XInternAtom(display.get(), "UTF8_STRING", False));
    decoration.title.assign(title.bytes.begin(), title.bytes.end());
    // Images one after another: width, height, then width x height pixels.
    const std::vector<unsigned long> icon =
        ReadProperty(display.get(), window, "_NET_WM_ICON", XA_CARDINAL).longs;
    std::size_t at = 0;
    // A zero-size or truncated image ends the walk, and only a strictly wider image replaces the
    // kept one. For example, 16, 16, 256 pixels, 32, 32, 1024 pixels keeps the 32 x 32 image and
    // stops at item 1284.
    while (at + 2 <= icon.size()) {
        const std::size_t width = icon[at];
        const std::size_t height = icon[at + 1];
        const std::size_t pixels = width * height;
        if (pixels == 0 || at + 2 + pixels > icon.size())
            break;
        if (static_cast<int>(width) > decoration.iconWidth) {
            decoration.iconWidth = static_cast<int>(width);
            decoration.iconHeight = static_cast<int>(height);
            decoration.iconArgb.clear();
            for (std::size_t i = 0; i < pixels; ++i)
                decoration.iconArgb.push_back(static_cast<std::uint32_t>(icon[at + 2 + i]));
        }
        at += 2 + pixels;
    }
    return decoration;
}

} // namespace corvex::shell::test
