#include "NativeScreen.h"
#include "WindowTestSupport.h"
#include "xservers/ChildProcess.h"

#include <QCursor>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace corvex::shell::test {
namespace {

constexpr QSize Desktop(320, 240);

// A session whose window shows the coded desktop unstretched, settled and with the real
// pointer resting off it.
struct HiDpiSession : ConnectedSession {
    HiDpiSession() : ConnectedSession(Desktop.width(), Desktop.height(), "hidpi") {}

    bool Ready() {
        if (!Shown() || !SendCodedPicture(server, Control(), Desktop.width(), Desktop.height()) ||
            !Settled(*window)) {
            return false;
        }
        QCursor::setPos(window->screen(), window->screen()->geometry().bottomRight());
        QTest::qWait(300);
        QToolTip::hideText();
        return WaitUntil([] { return !QToolTip::isVisible(); });
    }

    // The viewport's top-left corner in screen (device) pixels.
    QPoint NativeOrigin() {
        const qreal ratio = window->devicePixelRatioF();
        return NativeWindowOrigin(*window) + View().viewport()->mapTo(window, QPoint(0, 0)) * ratio;
    }

    // The frame pixels shown by the screen pixels of an area of the viewport (device pixels)
    // that are not the ones expected, at most a few of them described.
    std::string WrongPixels(const QRect& area, QPoint offset) {
        const QImage shot = NativeScreenArea(area.translated(NativeOrigin()));
        if (shot.isNull()) {
            return "the screen cannot be read";
        }
        std::ostringstream faults;
        int wrong = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QPoint expected = area.topLeft() + QPoint(x, y) + offset;
                const QPoint shown = CodedPlace(shot.pixel(x, y));
                if (shown != expected && ++wrong <= 5) {
                    faults << " (" << expected.x() << ", " << expected.y() << ") shows "
                           << shown.x() << ", " << shown.y() << ";";
                }
            }
        }
        return faults.str();
    }
};

// On a screen with twice as many device pixels as logical ones, the window is half the
// desktop's size and each desktop pixel is exactly one screen pixel, not a blurred 2x copy.
TEST(HiDpiWindowTest, UnstretchedDesktopShowsOneScreenPixelPerDesktopPixel) {
    HiDpiSession session;
    ASSERT_TRUE(session.Ready());
    ASSERT_EQ(session.window->devicePixelRatioF(), 2.0);
    EXPECT_EQ(session.View().viewport()->size(), Desktop / 2);
    std::string faults;
    EXPECT_TRUE(WaitUntil([&] {
        faults = session.WrongPixels(QRect(QPoint(0, 0), Desktop), {});
        return faults.empty();
    })) << "screen pixels off the desktop's, such as"
        << faults;
}

// A click on any screen pixel, odd ones too, reaches the server as the desktop pixel shown
// there.
TEST(HiDpiWindowTest, ClickOnAScreenPixelReachesTheServerAsThatDesktopPixel) {
    HiDpiSession session;
    ASSERT_TRUE(session.Ready());
    const std::vector<QPoint> points{{1, 1},   {2, 2},   {37, 15},   {100, 201},
                                     {319, 0}, {0, 239}, {319, 239}, {161, 119}};
    for (const QPoint at : points) {
        const QPoint screen = session.NativeOrigin() + at;
        const std::size_t before = PointerEventCount(session.server);
        ASSERT_EQ(e2e::RunToEnd({"xdotool", "mousemove", std::to_string(screen.x()),
                                 std::to_string(screen.y()), "click", "1"}),
                  0);
        const QPoint reached = ClickReached(session.server, before);
        ASSERT_NE(reached, QPoint(-1, -1)) << "no click for " << at.x() << ", " << at.y();
        EXPECT_EQ(reached, at);
    }
}

// In a window smaller than the desktop the scroll bars reach the desktop's last screen pixel,
// still one screen pixel per desktop pixel.
TEST(HiDpiWindowTest, ScrolledToTheEndShowsTheDesktopsLastPixels) {
    HiDpiSession session;
    ASSERT_TRUE(session.Ready());
    ASSERT_TRUE(session.ResizeWindow(QSize(100, 80)));
    ASSERT_TRUE(Settled(*session.window));
    QScrollBar* horizontal = session.View().horizontalScrollBar();
    QScrollBar* vertical = session.View().verticalScrollBar();
    ASSERT_TRUE(horizontal->isVisible() && vertical->isVisible());
    horizontal->setValue(horizontal->maximum());
    vertical->setValue(vertical->maximum());
    const QSize shown = session.View().viewport()->size() * 2;
    const QPoint offset(Desktop.width() - shown.width(), Desktop.height() - shown.height());
    std::string faults;
    EXPECT_TRUE(WaitUntil([&] {
        faults = session.WrongPixels(QRect(QPoint(0, 0), shown), offset);
        return faults.empty();
    })) << "screen pixels off the desktop's, such as"
        << faults;
}

} // namespace
} // namespace corvex::shell::test
