/*
 * Reads the window manager's list of allowed actions for a Qt window over a separate Xlib
 * connection and turns each atom into its name. Every failure on the way, from opening the display
 * to a property that is not 32-bit, yields an empty list.
 */
#include "WindowActions.h"

#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>

namespace corvex::shell::test {

std::vector<std::string> AllowedActions(const QWidget& window) {
    std::vector<std::string> actions;
    // XCloseDisplay closes this connection on every return path.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return actions;
    const Atom property = XInternAtom(display.get(), "_NET_WM_ALLOWED_ACTIONS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const auto id = static_cast<Window>(window.winId());
    if (XGetWindowProperty(display.get(), id, property, 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &remaining, &data) != Success ||
        data == nullptr)
        return actions;
    // From here on, the property data is freed on every return, including the format check below.
    const std::unique_ptr<unsigned char, int (*)(void*)> held(data, XFree);
    if (format != 32)
        return actions;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        if (char* name = XGetAtomName(display.get(), atoms[i])) {
            actions.emplace_back(name);
            XFree(name);
        }
    }
    return actions;
}

} // namespace corvex::shell::test
