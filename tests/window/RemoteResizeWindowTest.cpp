#include "WindowTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

// The remote desktop following the viewer window, with a server that takes size requests
// (the option is on from the start).
namespace corvex::shell::test {
namespace {

constexpr int ResizedDesktopWidth = 500;
constexpr int ResizedDesktopHeight = 360;
constexpr std::uint32_t ScreenId = 0x51;

// Why the server sends its layout: its own change, or the answer to the client.
constexpr int ServerChange = 0;
constexpr int ClientRequest = 1;

// The size of the last SetDesktopSize the server has had, and its first screen's id.
struct Asked {
    QSize size;
    std::uint32_t screenId = 0;
};

Asked LastAsked(const ScriptedRfbServer& server) {
    constexpr std::uint8_t SetDesktopSizeType = 251;
    const std::vector<ClientMessage> asked = server.MessagesOfType(SetDesktopSizeType);
    if (asked.empty()) {
        return {};
    }
    const std::vector<std::uint8_t>& bytes = asked.back().bytes;
    return {QSize(ReadU16(bytes, 2), ReadU16(bytes, 4)), ReadU32(bytes, 8)};
}

// A session whose server has shown that it takes size requests.
struct FollowingSession : ConnectedSession {
    FollowingSession() : ConnectedSession(ResizedDesktopWidth, ResizedDesktopHeight, "following") {}

    bool Following() {
        if (!Shown() || !Settled(*window)) {
            return false;
        }
        server.SendDesktopLayout(ServerChange, 0, ResizedDesktopWidth, ResizedDesktopHeight,
                                 ScreenId);
        return WaitUntil([&] { return Control().DesktopResizable(); });
    }
    // The server takes the size asked for and sends the picture at that size.
    bool ServerTakesSize(QSize size) {
        server.SendDesktopLayout(ClientRequest, 0, size.width(), size.height(), ScreenId);
        return SendCodedPicture(server, Control(), size.width(), size.height());
    }
};

// What the user sees: the picture fills the window, its corners at the window's corners,
// without scroll bars.
void ExpectDesktopFills(const TViewer_F& window, const ViewerWidget& view) {
    const QPoint bottomRight(window.width() - 1, window.height() - 1);
    EXPECT_TRUE(WaitUntil([&] { return PlaceShownAt(window, bottomRight) == bottomRight; }))
        << "the window's bottom-right pixel shows the desktop's "
        << PlaceShownAt(window, bottomRight).x() << ", " << PlaceShownAt(window, bottomRight).y();
    EXPECT_EQ(PlaceShownAt(window, {0, 0}), QPoint(0, 0));
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
}

// Larger than the desktop (the window is no longer bound to its size) and smaller.
TEST(RemoteResizeWindowTest, AResizedWindowAsksForItsSizeAndTheDesktopFillsIt) {
    for (const QSize size : {QSize(640, 480), QSize(320, 240)}) {
        SCOPED_TRACE(size.width());
        FollowingSession session;
        ASSERT_TRUE(session.Following());
        TViewer_F& window = *session.window;
        window.resize(size);
        ASSERT_TRUE(WaitUntil([&] { return window.size() == size; }));
        ASSERT_TRUE(WaitUntil([&] { return LastAsked(session.server).size == size; }));
        EXPECT_EQ(LastAsked(session.server).screenId, ScreenId);

        ASSERT_TRUE(session.ServerTakesSize(size));
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(window.size(), size);
        ExpectDesktopFills(window, session.View());
    }
}

TEST(RemoteResizeWindowTest, FullScreenAsksForTheScreensSize) {
    FollowingSession session;
    ASSERT_TRUE(session.Following());
    TViewer_F& window = *session.window;
    const QSize screen = window.screen()->geometry().size();
    window.SetFullScreen(true);
    ASSERT_TRUE(WaitUntil([&] { return LastAsked(session.server).size == screen; }));
    ASSERT_TRUE(session.ServerTakesSize(screen));
    EXPECT_EQ(window.size(), screen);
    ExpectDesktopFills(window, session.View());
}

// The server changes its desktop's size itself: the window takes that size, bound no more.
TEST(RemoteResizeWindowTest, TheServersOwnChangeResizesTheWindow) {
    FollowingSession session;
    ASSERT_TRUE(session.Following());
    TViewer_F& window = *session.window;
    const QSize changed(420, 300);
    session.server.SendDesktopLayout(ServerChange, 0, changed.width(), changed.height(), ScreenId);
    ASSERT_TRUE(WaitUntil([&] { return window.size() == changed; }));
    ASSERT_TRUE(
        SendCodedPicture(session.server, session.Control(), changed.width(), changed.height()));
    ExpectDesktopFills(window, session.View());
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

} // namespace
} // namespace corvex::shell::test
