#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvex::shell {

// The view works in device pixels, so that on a screen with a device pixel ratio above 1 one
// frame pixel is one screen pixel, not a scaled copy. Qt's widgets speak logical pixels;
// these convert between the two.

// A logical extent in device pixels.
int ToDevice(int logical, qreal ratio);
// The device pixel under a logical position.
QPoint DevicePixelAt(QPointF logical, qreal ratio);
// The logical area that covers a device area.
QRect LogicalCover(const QRect& device, qreal ratio);
// The smallest logical size that holds a device size.
QSize LogicalCover(QSize device, qreal ratio);

} // namespace corvex::shell
