#include "shell/common/FormStyle.h"

#include <QFont>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace corvex::shell {

void SetFormFont(QWidget& form, const char* family, int pixelHeight) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelHeight);
    form.setFont(font);
}

void CentreOnScreen(QWidget& window) {
    const QRect screen = window.screen()->availableGeometry();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen.center());
    window.move(std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top()));
}

} // namespace corvex::shell
