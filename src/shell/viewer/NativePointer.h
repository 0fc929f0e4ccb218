#pragma once

#include <QPoint>
#include <optional>

class QWidget;

namespace corvex::shell {

// Where the pointer is over a top-level widget's window, in the screen's own pixels, as the
// X server has it (Qt rounds pointer positions to logical pixels there). Nothing on other
// platforms or when the server does not say.
std::optional<QPoint> NativePointerPosition(const QWidget& window);

} // namespace corvex::shell
