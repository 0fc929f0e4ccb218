#pragma once

#include <QRect>

class QImage;
class QPainter;

namespace corvex::shell {

// Draws an area of the frame scaled onto another area. Smooth, a picture drawn smaller than
// the frame is filtered, so that fine lines and text keep their weight instead of losing
// whole rows and columns; otherwise (and always when enlarging) each pixel drawn is the
// nearest frame pixel.
void DrawStretched(QPainter& painter, const QImage& frame, const QRect& source, const QRect& target,
                   bool smooth);

} // namespace corvex::shell
