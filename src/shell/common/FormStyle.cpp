#include "shell/common/FormStyle.h"

#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace corvex::shell {

void SetFormFont(QWidget& form, const char* family, int pixelHeight) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    form.setFont(font);
}

int TitleBarWidth(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The icon and the buttons are square, a text line high with a few pixels around it.
    constexpr int TitleBarSquares = 4;
    const int square = metrics.height() + 8;
    return metrics.horizontalAdvance(window.windowTitle()) + TitleBarSquares * square + square / 2;
}

void FixSizeWithRoomForTitle(QWidget& dialog) {
    dialog.ensurePolished();
    const QSize wanted = dialog.sizeHint();
    // The layout keeps its contents' size but no longer decides the window's.
    if (QLayout* layout = dialog.layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    dialog.setFixedSize(std::max(wanted.width(), TitleBarWidth(dialog)), wanted.height());
}

void CentreOnScreen(QWidget& window) {
    const QRect screen = window.screen()->availableGeometry();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen.center());
    window.move(std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top()));
}

} // namespace corvex::shell
