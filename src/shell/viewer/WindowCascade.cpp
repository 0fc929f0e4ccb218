/*
 * Finds where a new window's frame goes: one step down and right of the previous frame, or the
 * available area's corner.
 */
#include "shell/viewer/WindowCascade.h"

namespace corvex::shell {

QPoint CascadePosition(const QRect& previousFrame, QSize frameSize, int step,
                       const QRect& available) {
    const QRect next(previousFrame.topLeft() + QPoint(step, step), frameSize);
    if (!available.contains(next)) {
        return available.topLeft();
    }
    return next.topLeft();
}

} // namespace corvex::shell
