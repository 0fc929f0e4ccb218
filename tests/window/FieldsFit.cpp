/*
 * Implements the shared check that a dialog, shown under the window manager, lies on the screen
 * with its fields whole and apart. Bounds are compared in the window's own coordinates so that
 * fields under different parents can be checked against each other.
 */
#include "FieldsFit.h"

#include "WindowTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <string>

namespace corvex::shell::test {
namespace {

// A widget's bounds in its window's coordinates.
QRect BoundsInWindow(const QWidget& widget) {
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

} // namespace

void ExpectFieldsFitOnScreen(QWidget& dialog, const std::vector<QWidget*>& fields) {
    dialog.show();
    ASSERT_TRUE(Settled(dialog));
    const QMargins frame = FrameMargins(dialog);
    // FramePosition gives the frame's top-left, and growing the client size by the frame margins
    // gives the outer size, so framed is the whole decorated window.
    const QRect framed(FramePosition(dialog), dialog.size().grownBy(frame));
    EXPECT_TRUE(dialog.screen()->geometry().contains(framed))
        << framed.width() << " x " << framed.height() << " at " << framed.x() << ", " << framed.y();
    const QRect client = dialog.rect();
    for (QWidget* field : fields) {
        const std::string name =
            field->metaObject()->className() + std::string(" ") + field->objectName().toStdString();
        SCOPED_TRACE(name);
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(client.contains(BoundsInWindow(*field)));
        // Width is held to the full size hint but height only to the minimum size hint, so a field
        // may be shorter than it prefers but never narrower.
        EXPECT_GE(field->width(), field->sizeHint().width());
        EXPECT_GE(field->height(), field->minimumSizeHint().height());
        for (QWidget* other : fields) {
            // Pairs where one field contains the other, such as a group box and its items, are
            // skipped because their bounds always overlap. Every other pair is checked from both
            // sides.
            if (other != field && !other->isAncestorOf(field) && !field->isAncestorOf(other)) {
                EXPECT_FALSE(BoundsInWindow(*other).intersects(BoundsInWindow(*field)));
            }
        }
    }
    dialog.hide();
}

} // namespace corvex::shell::test
