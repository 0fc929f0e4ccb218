/*
 * Draws a frame area onto a target, filtering only when smoothing is asked and the target shrinks.
 */
#include "shell/viewer/StretchDrawing.h"

#include <QImage>
#include <QPainter>

namespace corvex::shell {

void DrawStretched(QPainter& painter, const QImage& frame, const QRect& source, const QRect& target,
                   bool smooth) {
    // Either axis counts: 1200x500 from 1024x768 shrinks.
    const bool shrinking = target.width() < source.width() || target.height() < source.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth && shrinking);
    painter.drawImage(target, frame, source);
}

} // namespace corvex::shell
