/*
 * Asks the X server itself where the pointer is over a widget's native window, so that the
 * position comes in the screen's own pixels.
 */
#include "shell/viewer/NativePointer.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace corvex::shell {

std::optional<QPoint> NativePointerPosition(const QWidget& window) {
    // The interface is null when the application does not run on X11, and the id is 0 while the
    // widget has no native window; either gives nothing.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const WId id = window.internalWinId();
    if (x11 == nullptr || id == 0) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    // The reply is allocated by xcb and freed with free by the unique_ptr on every return; no
    // error object is requested.
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(
            connection, xcb_query_pointer(connection, static_cast<xcb_window_t>(id)), nullptr),
        std::free);
    // same_screen is 0 when the pointer is on another screen, where the window coordinates mean
    // nothing.
    if (!reply || reply->same_screen == 0) {
        return std::nullopt;
    }
    return QPoint(reply->win_x, reply->win_y);
}

} // namespace corvex::shell
