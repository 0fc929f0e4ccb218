/*
 * Converts between Qt's logical pixels and device pixels by a device pixel ratio, rounding so that
 * a converted area never loses a pixel at its edges.
 */
#include "shell/viewer/DevicePixels.h"

#include <cmath>

namespace corvex::shell {
namespace {

int Down(qreal device, qreal ratio) {
    return static_cast<int>(std::floor(device / ratio));
}

int Up(qreal device, qreal ratio) {
    return static_cast<int>(std::ceil(device / ratio));
}

} // namespace

// Rounds to the nearest device pixel: 3 logical pixels at ratio 1.5 are 4.5, which lround makes 5.
int ToDevice(int logical, qreal ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

QPoint DevicePixelAt(QPointF logical, qreal ratio) {
    return {static_cast<int>(std::floor(logical.x() * ratio)),
            static_cast<int>(std::floor(logical.y() * ratio))};
}

// Edges are rounded outward, so every device pixel is covered: device x 3, width 2 at ratio 2
// gives left 1 and right ceil(5 / 2) = 3, so width 2.
QRect LogicalCover(const QRect& device, qreal ratio) {
    const int left = Down(device.x(), ratio);
    const int top = Down(device.y(), ratio);
    return {left, top, Up(device.x() + device.width(), ratio) - left,
            Up(device.y() + device.height(), ratio) - top};
}

QSize LogicalCover(QSize device, qreal ratio) {
    return {Up(device.width(), ratio), Up(device.height(), ratio)};
}

} // namespace corvex::shell
