#pragma once

#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <cstdint>
#include <functional>

namespace corvex::shell::test {

// A picture in which every pixel names its own place: its colour is column << 12 | row.
std::uint32_t CodedPixel(int x, int y);
// The frame position a colour of the coded picture names.
QPoint CodedPlace(QRgb colour);
// Sends the coded picture for the whole frame, a band of rows at a time, and waits until
// the control has decoded it. (The server writes from the test's own thread: a band must fit
// into the socket's buffers.)
bool SendCodedPicture(ScriptedRfbServer& server, const viewer::TCorvexVNCViewer& control, int width,
                      int height);

// The pointer events the server has received so far.
std::size_t PointerEventCount(const ScriptedRfbServer& server);
// Waits for a left click among the pointer events after the first `before`: its press, then
// a release as the last event. The place the press reached, or (-1, -1) when no click came.
QPoint ClickReached(const ScriptedRfbServer& server, std::size_t before);

// What the screen shows at a point of the window's client area (client coordinates).
QPoint PlaceShownAt(const QWidget& window, QPoint at);

// The window manager's frame around the window, as the X server has it.
QMargins FrameMargins(const QWidget& window);
// The top-left corner of the window's frame.
QPoint FramePosition(const QWidget& window);

// An entry of a menu as the user sees it when the menu is open.
struct ShownMenuEntry {
    bool found = false;
    bool checkable = false;
    bool checked = false;
};
// Opens a menu by calling open, reads the entry with the given caption and then clicks it
// (choose) or closes the menu.
ShownMenuEntry UseMenuEntry(const std::function<void()>& open, const QString& caption, bool choose);

// Waits until the window manager has framed the window and its bounds have stayed the same
// for a while; false when that does not happen.
bool Settled(const QWidget& window);

} // namespace corvex::shell::test
