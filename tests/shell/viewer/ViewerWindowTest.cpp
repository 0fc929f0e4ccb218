/*
 * Checks TViewer_F alone and inside a connected session: the settings a new window gives its
 * viewer control, switching full-screen mode on and off and what that restores, edge panning, and
 * closing after the session has ended. Edge panning is driven by placing the cursor and calling
 * Timer1Timer directly, so each call is one pan step. Windows made on the stack turn off
 * WA_DeleteOnClose so that closing them cannot delete them.
 */
#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCursor>
#include <QScreen>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// QWIDGETSIZE_MAX in both directions is Qt's default maximum, that is, no limit.
const QSize NoLimit(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

TEST(ViewerWindowTest, CreatedHiddenWithTheControlsSettings) {
    TViewer_F window;
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Viewer_F");
    EXPECT_TRUE(window.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(window.FullScreen());
    EXPECT_EQ(window.View().viewport()->cursor().shape(), Qt::CrossCursor);

    const viewer::TCorvexVNCViewer& control = window.Viewer();
    EXPECT_EQ(control.Port(), 0);
    EXPECT_FALSE(control.ShareDesktop());
    EXPECT_EQ(control.PixelFormat(), viewer::VNCAuto);
    EXPECT_EQ(control.FrameUpdateDelay(), 20);
    EXPECT_FALSE(control.EnableBell());
    EXPECT_EQ(control.DisplayValue(), 0);
    EXPECT_TRUE(control.AutoScroll());
    EXPECT_EQ(control.Codec(), viewer::vncHextile);
    EXPECT_TRUE(control.TransferKeys());
    EXPECT_TRUE(control.TransferLocalClipboard());
    EXPECT_TRUE(control.TransferMouse());
    EXPECT_TRUE(control.TransferServerClipBoard());
    EXPECT_TRUE(control.ExtendedClipboard());
    EXPECT_TRUE(control.RequestFreames());
    EXPECT_FALSE(control.Stretch());

    // The view fills the whole client area.
    window.resize(300, 200);
    window.show();
    // Layout happens after show, so the test waits until the view covers the whole client area.
    EXPECT_TRUE(WaitUntil([&] { return window.View().geometry() == window.rect(); }));
}

TEST(ViewerWindowTest, FullScreenOnAndOffRestoresBoundsBorderAndLimits) {
    // Both a hidden and a shown window are run; switching modes must not change whether the window
    // is visible.
    for (const bool shown : {false, true}) {
        TViewer_F window;
        // The window is a stack object, so deleting itself on close would free it a second time.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.move(40, 30);
        window.resize(320, 240);
        window.setMaximumSize(320, 240);
        if (shown) {
            window.show();
        }
        const QRect screen = window.screen()->geometry();
        const QPoint before = window.pos(); // a window is centred when first shown

        window.SetFullScreen(true);
        EXPECT_TRUE(window.FullScreen());
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // The size limit is lifted so that the window can cover the screen. Leaving full screen
        // puts back the 320 x 240 limit.
        EXPECT_EQ(window.maximumSize(), NoLimit);
        EXPECT_EQ(window.pos(), screen.topLeft());
        EXPECT_EQ(window.size(), screen.size());
        // AutoScroll is switched off in full-screen mode and on again when leaving it.
        EXPECT_FALSE(window.Viewer().AutoScroll());
        EXPECT_EQ(window.isVisible(), shown);

        window.SetFullScreen(false);
        EXPECT_FALSE(window.FullScreen());
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(window.maximumSize(), QSize(320, 240));
        EXPECT_EQ(window.pos(), before);
        EXPECT_EQ(window.size(), QSize(320, 240));
        EXPECT_TRUE(window.Viewer().AutoScroll());
        EXPECT_EQ(window.isVisible(), shown);
    }
}

TEST(ViewerWindowTest, FullScreenOffWithoutOnAppliesTheValuesOfCreation) {
    TViewer_F window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.Viewer().SetAutoScroll(false);
    window.SetFullScreen(false);
    // Without a prior switch into full screen, the values saved at creation apply: position (0,
    // 0), no size limit, and AutoScroll on, even though it was switched off just before.
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.maximumSize(), NoLimit);
    EXPECT_TRUE(window.Viewer().AutoScroll());
}

TEST(ViewerWindowTest, EdgePanningInFullScreen) {
    ConnectedSession session(1600, 1200, "wide");
    ASSERT_TRUE(session.Shown());
    TViewer_F& window = *session.window;
    viewer::TCorvexVNCViewer& control = session.Control();
    const QRect screen = window.screen()->geometry();
    // The frame must be larger than the screen in both directions, or there would be no room to
    // pan.
    ASSERT_LT(screen.width(), 1600);
    ASSERT_LT(screen.height(), 1200);
    const QPoint middle = screen.center();

    // Outside full-screen mode the ticks do nothing.
    QCursor::setPos(window.screen(), screen.right(), screen.bottom());
    window.Timer1Timer();
    EXPECT_EQ(control.ScrollX(), 0);
    EXPECT_EQ(control.ScrollY(), 0);

    window.SetFullScreen(true);
    ASSERT_EQ(window.View().width(), screen.width());
    QCursor::setPos(window.screen(), screen.right(), middle.y());
    window.Timer1Timer();
    window.Timer1Timer();
    // Two ticks at the right edge give 10, so each tick pans 5 pixels.
    EXPECT_EQ(control.ScrollX(), 10);
    EXPECT_EQ(control.ScrollY(), 0);

    QCursor::setPos(window.screen(), screen.right(), screen.bottom()); // a corner pans both ways
    window.Timer1Timer();
    // At the corner one tick adds 5 to both: x goes from 10 to 15 and y from 0 to 5.
    EXPECT_EQ(control.ScrollX(), 15);
    EXPECT_EQ(control.ScrollY(), 5);

    QCursor::setPos(window.screen(), screen.left(), screen.top());
    for (int tick = 0; tick < 5; ++tick) {
        window.Timer1Timer();
    }
    // Five ticks at the top-left corner take x from 15 to 0 in three steps and y from 5 to 0 in
    // one; the further ticks stay clamped at 0.
    EXPECT_EQ(control.ScrollX(), 0);
    EXPECT_EQ(control.ScrollY(), 0);

    QCursor::setPos(window.screen(), screen.right(), middle.y());
    for (int tick = 0; tick < 1600 / 5; ++tick) {
        window.Timer1Timer();
    }
    // 320 ticks of 5 exceed the frame's width, so x ends at the largest scroll position the
    // control allows.
    EXPECT_EQ(control.ScrollX(), 1600 - screen.width() - 1);

    QCursor::setPos(window.screen(), middle);
    window.Timer1Timer();
    EXPECT_EQ(control.ScrollX(), 1600 - screen.width() - 1);
    EXPECT_EQ(control.ScrollY(), 0);
}

TEST(ViewerWindowTest, ClosingAfterTheSessionEndedShowsNothingNew) {
    ConnectedSession session(64, 48, "ended");
    ASSERT_TRUE(session.Shown());
    // Delete-on-close is turned off so that the window can still be inspected after the session
    // closes it; it is deleted by hand at the end.
    session.window->setAttribute(Qt::WA_DeleteOnClose, false);
    session.window->Viewer().Disconnect();
    // The session's close brought the dialog back and closed the window.
    EXPECT_TRUE(session.form.isVisible());
    EXPECT_FALSE(session.window->isVisible());
    session.form.hide();
    session.window->show();
    // Showing and closing the window again after the session has ended must not bring the dialog
    // back.
    session.window->close();
    EXPECT_FALSE(session.form.isVisible());
    delete session.window;
}

} // namespace
} // namespace corvex::shell::test
