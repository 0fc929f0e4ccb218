/*
 * Checks how ViewerWidget shows a cursor shape on its viewport. By default the viewport shows a
 * cross. A shape turns it into a bitmap cursor with the shape's hot spot and exact ARGB pixels, an
 * empty shape blanks it, and ResetCursorShape brings the cross back.
 */
#include "shell/viewer/ViewerWidget.h"
#include "viewer/CursorShape.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// An odd-sized shape with opaque pixels of distinct colours and transparent holes.
viewer::CursorShape MadeUpShape() {
    viewer::CursorShape shape;
    shape.width = 11;
    shape.height = 7;
    shape.hotX = 9;
    shape.hotY = 2;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            // About a third of the pixels, where x + 2y is a multiple of 3, are fully transparent.
            // The rest are opaque, with red, green and blue taken from x and y so that
            // neighbouring pixels differ; each channel stays within a byte. For example, (2, 1) is
            // 0xFF2E2502.
            const bool visible = (x + 2 * y) % 3 != 0;
            shape.argb.push_back(visible ? 0xFF000000u | static_cast<std::uint32_t>(x * 23) << 16 |
                                               static_cast<std::uint32_t>(y * 37) << 8 |
                                               static_cast<std::uint32_t>(x * y)
                                         : 0u);
        }
    }
    return shape;
}

TEST(ViewerWidgetCursorTest, TheViewShowsTheShapeAsItsPointer) {
    ViewerWidget view;
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);

    const viewer::CursorShape shape = MadeUpShape();
    view.SetCursorShape(shape);
    const QCursor cursor = view.viewport()->cursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(9, 2));
    const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(11, 7));
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            // The index y * 11 + x follows the row-by-row order in which argb was filled.
            // Transparent pixels must therefore come back as 0 as well.
            EXPECT_EQ(image.pixel(x, y), shape.argb[static_cast<std::size_t>(y * 11 + x)])
                << x << "," << y;
        }
    }
}

TEST(ViewerWidgetCursorTest, AnEmptyShapeHidesThePointerAndResetBringsBackTheViews) {
    ViewerWidget view;
    view.SetCursorShape(viewer::CursorShape{});
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BlankCursor);
    view.SetCursorShape(MadeUpShape());
    // The reset comes after a bitmap shape, not an empty one, so it must drop a shape that is
    // actually showing to restore the cross.
    view.ResetCursorShape();
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
}

} // namespace
} // namespace corvex::shell::test
