#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace corvex::shell {

// Where a new window's frame goes so that it does not hide the previous window: one step
// right of and below the previous frame's top-left corner, or back at the top-left corner
// of the available area when it would not lie within that area there.
QPoint CascadePosition(const QRect& previousFrame, QSize frameSize, int step,
                       const QRect& available);

} // namespace corvex::shell
