#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

class QWidget;

namespace corvex::shell::test {

// The X server's own view of the display named by DISPLAY, in its pixels (device pixels),
// whatever scale the program under test applies.

// Where the top-left corner of a widget's window is on the screen.
QPoint NativeWindowOrigin(const QWidget& window);
// The screen's pixels in an area (RGB32); null when it cannot be read.
QImage NativeScreenArea(const QRect& area);

} // namespace corvex::shell::test
