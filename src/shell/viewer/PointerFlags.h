#pragma once

#include <Qt>

namespace corvex::shell {

// The control's mouse flags: left button 0x1, right 0x2, Shift 0x4, Ctrl 0x8, middle 0x10.
// buttons are those held after the event.
int PointerFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

} // namespace corvex::shell
