#include "shell/common/TitleRoom.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace corvex::shell {
namespace {

// The window icon, three buttons (iconify, maximise, close) and the gaps between them, with
// room to spare for managers with larger ones.
constexpr int TitleBarFurniture = 140;

} // namespace

int TitleRoom(const QWidget& window, const QString& caption) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + TitleBarFurniture;
}

void KeepTitleWhole(QWidget& window) {
    window.setMinimumWidth(
        std::max(window.minimumWidth(), TitleRoom(window, window.windowTitle())));
}

} // namespace corvex::shell
