#include "shell/viewer/ViewerWidget.h"
#include "viewer/CursorShape.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace corvex::shell {

// The server's pointer is shown as it is, unscaled, also over a stretched frame.
void ViewerWidget::SetCursorShape(const viewer::CursorShape& shape) {
    if (shape.Empty()) {
        viewport()->setCursor(Qt::BlankCursor);
        return;
    }
    // The image borrows the shape's pixels; the pixmap gets a copy of its own.
    const QImage image(reinterpret_cast<const uchar*>(shape.argb.data()), shape.width, shape.height,
                       shape.width * 4, QImage::Format_ARGB32);
    viewport()->setCursor(QCursor(QPixmap::fromImage(image.copy()), shape.hotX, shape.hotY));
}

void ViewerWidget::ResetCursorShape() {
    viewport()->setCursor(Qt::CrossCursor);
}

} // namespace corvex::shell
