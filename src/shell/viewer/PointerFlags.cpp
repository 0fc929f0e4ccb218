/*
 * Packs the held buttons and the Shift and Ctrl modifiers into the control's mouse flag bits; any
 * other button or modifier, Alt included, sets no bit, and nothing held gives 0.
 */
#include "shell/viewer/PointerFlags.h"

namespace corvex::shell {

int PointerFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (buttons.testFlag(Qt::LeftButton)) {
        flags |= 0x1;
    }
    if (buttons.testFlag(Qt::RightButton)) {
        flags |= 0x2;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        flags |= 0x4;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        flags |= 0x8;
    }
    if (buttons.testFlag(Qt::MiddleButton)) {
        flags |= 0x10;
    }
    return flags;
}

} // namespace corvex::shell
