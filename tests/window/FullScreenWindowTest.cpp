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

TEST(FullScreenWindowTest, ChosenBeforeConnectingFillsTheScreenAndPansToTheFarCorner) {
    constexpr int DesktopWidth = 1600;
    constexpr int DesktopHeight = 1200;
    ScriptedRfbServer server(DesktopWidth, DesktopHeight, "larger than the screen");
    Dialogs dialogs;
    dialogs.form.show();
    ChooseFullScreenBeforeConnecting(dialogs);
    ASSERT_TRUE(dialogs.options.chkFullScreen()->isChecked());
    ConnectTo(dialogs.form, server.Port());
    QPointer<TViewer_F> window = dialogs.form.ViewerWindow();
    ASSERT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    viewer::TCorvexVNCViewer& control = window->Viewer();
    ASSERT_TRUE(WaitUntil([&] { return control.FrameWidth() == DesktopWidth; }));

    const QRect screen = window->screen()->geometry();
    EXPECT_TRUE(WaitUntil([&] { return window->geometry() == screen; }))
        << "the window covers " << window->geometry().width() << " x "
        << window->geometry().height() << " at " << window->geometry().x() << ", "
        << window->geometry().y();

    ASSERT_TRUE(SendCodedPicture(server, control, DesktopWidth, DesktopHeight));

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

} // namespace
} // namespace corvex::shell::test
