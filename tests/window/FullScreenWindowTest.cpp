#include "WindowTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <QCursor>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

TEST(FullScreenWindowTest, OnAndOffReturnsToTheSameClientBoundsEveryTime) {
    ConnectedSession session(400, 300, "toggled");
    ASSERT_TRUE(session.Shown());
    TViewer_F& window = *session.window;
    ASSERT_TRUE(Settled(window));
    const QRect before = window.geometry();
    const QRect screen = window.screen()->geometry();

    for (int cycle = 1; cycle <= 3; ++cycle) {
        window.SetFullScreen(true);
        EXPECT_TRUE(WaitUntil([&] { return window.geometry() == screen; })) << "cycle " << cycle;
        window.SetFullScreen(false);
        ASSERT_TRUE(Settled(window)) << "cycle " << cycle;
        EXPECT_EQ(window.geometry(), before) << "cycle " << cycle;
        EXPECT_GT(FrameMargins(window).top(), 0) << "a title bar again";
    }
}

// "Full-Screen Mode" chosen in the options before "&Connect", as a user would.
void ChooseFullScreenBeforeConnecting(Dialogs& dialogs) {
    TOption_F& options = dialogs.options;
    bool enabled = false;
    QTimer::singleShot(0, &options, [&] {
        enabled = options.chkFullScreen()->isEnabled();
        QTest::mouseClick(options.chkFullScreen(), Qt::LeftButton, {},
                          QPoint(6, options.chkFullScreen()->height() / 2));
        QTest::mouseClick(options.BitBtn1(), Qt::LeftButton);
        if (options.isVisible()) {
            options.reject(); // never leave a test blocked
        }
    });
    dialogs.form.BitBtn3Click();
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(options.chkFullScreen()->isChecked());
}

// A session started with full-screen mode chosen.
struct FullScreenFromTheStart {
    FullScreenFromTheStart(int width, int height, const std::string& name)
        : server(width, height, name), desktop(width, height) {
        dialogs.form.show();
        ChooseFullScreenBeforeConnecting(dialogs);
        ConnectTo(dialogs.form, server.Port());
        window = dialogs.form.ViewerWindow();
    }

    // Waits until the window covers the screen, then has the coded picture shown in it.
    bool ShowsTheCodedPicture() {
        const bool covers = WaitUntil([this] {
            return window && window->isVisible() &&
                   window->Viewer().FrameWidth() == desktop.width() &&
                   window->geometry() == window->screen()->geometry();
        });
        return covers &&
               SendCodedPicture(server, window->Viewer(), desktop.width(), desktop.height());
    }

    ScriptedRfbServer server;
    Dialogs dialogs;
    QSize desktop;
    QPointer<TViewer_F> window;
};

TEST(FullScreenWindowTest, ChosenBeforeConnectingFillsTheScreenAndPansToTheFarCorner) {
    constexpr int DesktopWidth = 1600;
    constexpr int DesktopHeight = 1200;
    FullScreenFromTheStart session(DesktopWidth, DesktopHeight, "larger than the screen");
    const QPointer<TViewer_F>& window = session.window;
    ASSERT_TRUE(session.ShowsTheCodedPicture())
        << "the window covers " << window->geometry().width() << " x "
        << window->geometry().height() << " at " << window->geometry().x() << ", "
        << window->geometry().y();
    viewer::TCorvexVNCViewer& control = window->Viewer();
    const QRect screen = window->screen()->geometry();

    // Resting on the bottom-right corner pans as far as it goes.
    QCursor::setPos(window->screen(), screen.bottomRight());
    const QPoint farthest(DesktopWidth - screen.width() - 1, DesktopHeight - screen.height() - 1);
    EXPECT_TRUE(WaitUntil([&] { return QPoint(control.ScrollX(), control.ScrollY()) == farthest; }))
        << "panned to " << control.ScrollX() << ", " << control.ScrollY();
    const QPoint corner = window->mapFromGlobal(screen.bottomRight());
    EXPECT_TRUE(WaitUntil([&] { return PlaceShownAt(*window, corner) == farthest + corner; }))
        << "the screen's corner shows the desktop's " << PlaceShownAt(*window, corner).x() << ", "
        << PlaceShownAt(*window, corner).y();
}

bool FullScreenTicked(TViewer_F& window) {
    const ShownMenuEntry entry = UseMenuEntry([&] { QTest::keyClick(&window.View(), Qt::Key_F8); },
                                              QStringLiteral("&Full Screen"), false);
    EXPECT_TRUE(entry.found);
    return entry.checkable && entry.checked;
}

// A desktop smaller than the screen, full screen from the start: it is shown in the middle of
// the screen with the background around, the menu's entry is ticked, and leaving full screen
// through it puts the window, border and all, on the screen.
TEST(FullScreenWindowTest, StartedFullScreenCentresASmallDesktopAndLeavesOntoTheScreen) {
    // Where a window gets before it is first placed (301, 257), this one would reach past
    // the bottom of the 1024 x 768 screen.
    constexpr int DesktopWidth = 800;
    constexpr int DesktopHeight = 600;
    FullScreenFromTheStart session(DesktopWidth, DesktopHeight, "smaller than the screen");
    const QPointer<TViewer_F>& window = session.window;
    ASSERT_TRUE(session.ShowsTheCodedPicture());
    const QRect screen = window->screen()->geometry();
    QCursor::setPos(window->screen(), screen.center()); // away from the panning edges

    const QPoint margin((screen.width() - DesktopWidth) / 2, (screen.height() - DesktopHeight) / 2);
    const QPoint inside(100, 50);
    EXPECT_TRUE(WaitUntil([&] { return PlaceShownAt(*window, margin + inside) == inside; }))
        << "the screen at " << (margin + inside).x() << ", " << (margin + inside).y()
        << " shows the desktop's " << PlaceShownAt(*window, margin + inside).x() << ", "
        << PlaceShownAt(*window, margin + inside).y();
    const QPoint farCorner(DesktopWidth - 1, DesktopHeight - 1);
    EXPECT_TRUE(WaitUntil([&] { return PlaceShownAt(*window, margin + farCorner) == farCorner; }));
    // The background: black, which the coded picture has only at its own top-left pixel.
    EXPECT_EQ(PlaceShownAt(*window, margin + farCorner + QPoint(1, 1)), QPoint(0, 0));
    EXPECT_EQ(PlaceShownAt(*window, margin - QPoint(1, -10)), QPoint(0, 0));

    QWidget* viewport = window->View().viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(window, margin + inside));
    EXPECT_TRUE(WaitUntil([&] {
        for (const ClientMessage& pointer : session.server.MessagesOfType(5)) {
            if ((pointer.bytes[1] & 1) != 0) {
                return QPoint(ReadU16(pointer.bytes, 2), ReadU16(pointer.bytes, 4)) == inside;
            }
        }
        return false;
    })) << "the click reached another pixel than the one under it";

    ASSERT_TRUE(Activate(*window));
    EXPECT_TRUE(FullScreenTicked(*window)) << "\"&Full Screen\" is not ticked in full screen";
    ASSERT_TRUE(Activate(*window));
    EXPECT_TRUE(UseMenuEntry([&] { QTest::keyClick(&window->View(), Qt::Key_F8); },
                             QStringLiteral("&Full Screen"), true)
                    .found);
    ASSERT_TRUE(WaitUntil([&] { return !window->FullScreen(); }));
    ASSERT_TRUE(Settled(*window));
    const QRect framed = window->geometry().marginsAdded(FrameMargins(*window));
    EXPECT_TRUE(window->screen()->availableGeometry().contains(framed))
        << "the window's frame lies at " << framed.left() << ", " << framed.top() << " to "
        << framed.right() << ", " << framed.bottom();
    EXPECT_EQ(window->size(), QSize(DesktopWidth, DesktopHeight));
    ASSERT_TRUE(Activate(*window));
    EXPECT_FALSE(FullScreenTicked(*window));
}

} // namespace
} // namespace corvex::shell::test
