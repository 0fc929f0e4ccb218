/*
 * Checks that a viewer window shrunk below the remote desktop's size gains scroll bars. Resized
 * back to that size, it must lose them and show the whole desktop from its top-left corner.
 */
#include "WindowTestSupport.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

constexpr int DesktopWidth = 500;
constexpr int DesktopHeight = 360;

TEST(ScrollBarWindowTest, EnlargedBackToTheDesktopsSizeShowsItWholeWithoutScrollBars) {
    ConnectedSession session(DesktopWidth, DesktopHeight, "scrolled");
    ASSERT_TRUE(session.Shown());
    // The coded picture lets PlaceShownAt read which desktop pixel shows at a window point.
    ASSERT_TRUE(SendCodedPicture(session.server, session.Control(), DesktopWidth, DesktopHeight));
    TViewer_F& window = *session.window;
    ViewerWidget& view = session.View();
    ASSERT_TRUE(Settled(window));
    const QSize full = window.size();
    ASSERT_EQ(full, QSize(DesktopWidth, DesktopHeight));

    // 300 by 200 is smaller than 500 by 360 on both axes, so both scroll bars must appear.
    window.resize(300, 200);
    ASSERT_TRUE(WaitUntil([&] { return window.size() == QSize(300, 200); }));
    EXPECT_TRUE(WaitUntil([&] {
        return view.horizontalScrollBar()->isVisible() && view.verticalScrollBar()->isVisible();
    }));

    window.resize(full);
    ASSERT_TRUE(WaitUntil([&] { return window.size() == full; }));
    ASSERT_TRUE(Settled(window));
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    // The viewport takes the whole window, so no space is still kept for scroll bars.
    EXPECT_EQ(view.viewport()->size(), full);

    // The desktop's corners show at the window's corners, without scrolling.
    const QPoint bottomRight(DesktopWidth - 1, DesktopHeight - 1);
    EXPECT_TRUE(WaitUntil([&] { return PlaceShownAt(window, bottomRight) == bottomRight; }))
        << "the window's bottom-right pixel shows the desktop's "
        << PlaceShownAt(window, bottomRight).x() << ", " << PlaceShownAt(window, bottomRight).y();
    EXPECT_EQ(PlaceShownAt(window, {0, 0}), QPoint(0, 0));
}

} // namespace
} // namespace corvex::shell::test
