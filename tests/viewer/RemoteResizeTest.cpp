// The remote desktop following the view: the ExtendedDesktopSize rectangle read from the
// server, the SetDesktopSize requests sent back, and the server's answers.

#include "rfb/ScriptedSession.h"
#include "rfb/ServerBytes.h"
#include "viewer/FrameBitmap.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

using Events = std::vector<std::string>;

constexpr std::uint32_t ExtendedDesktopSizeEncoding = 0xFFFFFECC; // -308
constexpr std::uint8_t SetDesktopSizeType = 251;

// Why the server sends the rectangle, and its answers to this client's requests.
constexpr unsigned ServerChange = 0;
constexpr unsigned ClientRequest = 1;

Bytes ScreenBytes(const Screen& screen) {
    Bytes out;
    PutU32(out, screen.id);
    PutU16(out, screen.x);
    PutU16(out, screen.y);
    PutU16(out, screen.width);
    PutU16(out, screen.height);
    PutU32(out, screen.flags);
    return out;
}

// One update holding one ExtendedDesktopSize rectangle.
Bytes LayoutUpdate(unsigned reason, unsigned status, unsigned width, unsigned height,
                   const ScreenLayout& screens) {
    Bytes out = UpdateHeader(1);
    PutBytes(out, support::DesktopLayoutRect(reason, status, width, height,
                                             static_cast<unsigned>(screens.size()), screens));
    return out;
}

Bytes SetDesktopSizeBytes(unsigned width, unsigned height, const ScreenLayout& screens) {
    Bytes out{SetDesktopSizeType, 0};
    PutU16(out, width);
    PutU16(out, height);
    PutU8(out, static_cast<unsigned>(screens.size()));
    PutU8(out, 0);
    for (const Screen& screen : screens)
        PutBytes(out, ScreenBytes(screen));
    return out;
}

const ScreenLayout TwoScreens{{0x12345678, 0, 0, 40, 30, 0xA5000001},
                              {0x9ABCDEF0, 40, 0, 24, 30, 0x00000002}};

// A session with the remote resize on, whose server has shown that it takes size requests
// with a desktop of 64 x 30 in two screens. What the control sends from here on is Sent().
class RemoteResizeSession {
public:
    RemoteResizeSession() {
        s.viewer.OnDesktopResizable = [this](TCorvexVNCViewer&) { ++resizableEvents; };
    }

    bool Start() {
        if (!s.StartRunning(64, 30, Format32()))
            return false;
        s.viewer.SetResizeRemote(true);
        const std::size_t announced = SetEncodingsBytes(5).size() + 4 + 10;
        if (!PumpUntil([&] { return s.SentSinceStart().size() >= announced; }) ||
            !s.Deliver(LayoutUpdate(ServerChange, 0, 64, 30, TwoScreens)))
            return false;
        sentBefore_ = s.peer.Received().size();
        s.ClearEvents();
        return true;
    }
    Bytes Sent() {
        const Bytes& all = s.peer.Received();
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(sentBefore_), all.end());
    }
    bool WaitSent(std::size_t n) {
        return PumpUntil([&] { return Sent().size() >= n; });
    }

    ScriptedSession s;
    int resizableEvents = 0;

private:
    std::size_t sentBefore_ = 0;
};

TEST(RemoteResizeTest, TheExtensionIsAnnouncedLastWhenSwitchedOn) {
    ScriptedSession s;
    s.viewer.SetResizeRemote(true);
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 30, Format32())));
    Bytes expected = ClientHandshakeNone(false, 5);
    expected[expected.size() - 13] = 4; // one more encoding
    PutU32(expected, ExtendedDesktopSizeEncoding);
    ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
    EXPECT_EQ(s.peer.Received(), expected);
}

// Switched on during a session: the encodings go again, and a full update, which the server
// answers with its layout.
TEST(RemoteResizeTest, SwitchedOnDuringASessionItIsAnnouncedAndAFullUpdateAskedFor) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 30, Format32()));
    s.viewer.SetResizeRemote(true);
    Bytes expected = SetEncodingsBytes(5);
    expected[3] = 4;
    PutU32(expected, ExtendedDesktopSizeEncoding);
    PutBytes(expected, UpdateRequestBytes(false, 64, 30));
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
}

// The server's layout, split at every byte: the frame takes its size, the screens are kept,
// and the control says once that the desktop may now follow the view. A rectangle after it
// is decoded into the new frame.
TEST(RemoteResizeTest, TheServersLayoutIsReadInAnyChunks) {
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, RectHeader(ServerChange, 0, 64, 30, ExtendedDesktopSizeEncoding));
    PutBytes(stream, {2, 0, 0, 0});
    PutBytes(stream, ScreenBytes(TwoScreens[0]));
    PutBytes(stream, ScreenBytes(TwoScreens[1]));
    PutBytes(stream, RectHeader(63, 29, 1, 1, 0));
    PutBytes(stream, {0x33, 0x22, 0x11, 0});
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        int resizable = 0;
        s.viewer.OnDesktopResizable = [&](TCorvexVNCViewer&) { ++resizable; };
        s.viewer.SetResizeRemote(true);
        ASSERT_TRUE(s.Open());
        std::vector<bool> asked;
        s.viewer.OnFrameSize = [&, recorded = s.viewer.OnFrameSize](TCorvexVNCViewer& sender, int w,
                                                                    int h) {
            asked.push_back(sender.FrameSizeAsked());
            recorded(sender, w, h);
        };
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(32, 16, Format32())));
        ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
        EXPECT_FALSE(s.viewer.DesktopResizable());
        s.ClearEvents();
        ASSERT_TRUE(s.Deliver(stream, cuts));
        ASSERT_FALSE(s.Closed());
        EXPECT_EQ(s.Events(), Events{"framesize:64x30"});
        // The server's own change (ServerInit's size first), not an answer.
        EXPECT_EQ(asked, (std::vector<bool>{false, false}));
        EXPECT_EQ(s.viewer.Screens(), TwoScreens);
        EXPECT_TRUE(s.viewer.DesktopResizable());
        EXPECT_EQ(resizable, 1);
        // Red 0x11, green 0x22, blue 0x33, with red in the low byte.
        EXPECT_EQ(s.viewer.Frame()->GetPixel(63, 29), 0x332211u);
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 1u);
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
    }
}

// A server that sends the rectangle unasked: it is read and the frame takes its size, but
// the desktop does not follow the view.
TEST(RemoteResizeTest, SwitchedOffTheLayoutIsReadButNothingFollows) {
    ScriptedSession s;
    int resizable = 0;
    s.viewer.OnDesktopResizable = [&](TCorvexVNCViewer&) { ++resizable; };
    ASSERT_TRUE(s.StartRunning(64, 30, Format32()));
    ASSERT_TRUE(s.Deliver(LayoutUpdate(ServerChange, 0, 80, 40, {{7, 0, 0, 80, 40, 0}})));
    EXPECT_EQ(s.Events(), Events{"framesize:80x40"});
    EXPECT_FALSE(s.viewer.DesktopResizable());
    EXPECT_EQ(resizable, 0);
    s.viewer.RequestDesktopSize(100, 50);
    s.viewer.RequestUpdate();
    ASSERT_TRUE(s.peer.WaitReceived(ClientHandshakeNone(false, 5).size() + 20));
    EXPECT_EQ(s.SentSinceStart(), [] {
        Bytes b = UpdateRequestBytes(false, 80, 40);
        PutBytes(b, UpdateRequestBytes(true, 80, 40));
        return b;
    }());
}

// A single-screen request keeps the first screen's id and flags.
TEST(RemoteResizeTest, ARequestSendsTheFirstScreensIdAndFlagsWithTheNewSize) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    EXPECT_EQ(r.resizableEvents, 1);
    r.s.viewer.RequestDesktopSize(800, 600);
    const Bytes expected =
        SetDesktopSizeBytes(800, 600, {{0x12345678, 0, 0, 800, 600, 0xA5000001}});
    ASSERT_TRUE(r.WaitSent(expected.size()));
    EXPECT_EQ(r.Sent(), expected);
}

// The server's answer to a request: done, it is the new size; otherwise a status line says
// why, and the frame and screens stay as they were.
struct Answer {
    const char* name;
    unsigned status;
    const char* line; // none: no status line
};

void PrintTo(const Answer& a, std::ostream* os) {
    *os << a.name;
}

class RemoteResizeAnswerTest : public ::testing::TestWithParam<Answer> {};

TEST_P(RemoteResizeAnswerTest, GivesItsStatusLine) {
    const Answer& a = GetParam();
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    r.s.viewer.RequestDesktopSize(100, 50);
    std::vector<bool> asked;
    r.s.viewer.OnFrameSize = [&, recorded = r.s.viewer.OnFrameSize](TCorvexVNCViewer& sender, int w,
                                                                    int h) {
        asked.push_back(sender.FrameSizeAsked());
        recorded(sender, w, h);
    };
    ASSERT_TRUE(r.s.Deliver(
        LayoutUpdate(ClientRequest, a.status, 100, 50, {{0x12345678, 0, 0, 100, 50, 0xA5000001}})));
    ASSERT_FALSE(r.s.Closed());
    if (a.status == 0) {
        EXPECT_EQ(r.s.Events(), Events{"framesize:100x50"});
        // The new size is the one asked for.
        EXPECT_EQ(asked, std::vector<bool>{true});
        EXPECT_FALSE(r.s.viewer.FrameSizeAsked());
        EXPECT_EQ(r.s.viewer.Screens(), (ScreenLayout{{0x12345678, 0, 0, 100, 50, 0xA5000001}}));
        return;
    }
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(r.s.Events(), a.line ? Events{std::string("status:") + a.line} : Events{});
    EXPECT_EQ(r.s.viewer.FrameWidth(), 64);
    EXPECT_EQ(r.s.viewer.FrameHeight(), 30);
    EXPECT_EQ(r.s.viewer.Screens(), TwoScreens);
}

INSTANTIATE_TEST_SUITE_P(
    ServerAnswers, RemoteResizeAnswerTest,
    ::testing::Values(Answer{"Done", 0, nullptr},
                      Answer{"Prohibited", 1, "Desktop Resize Refused:Prohibited By Server"},
                      Answer{"OutOfResources", 2, "Desktop Resize Refused:Server Out Of Resources"},
                      Answer{"InvalidLayout", 3, "Desktop Resize Refused:Invalid Screen Layout"},
                      Answer{"Forwarded", 4, nullptr},
                      Answer{"Unknown", 77, "Desktop Resize Refused:Error 77"}),
    [](const auto& info) { return std::string(info.param.name); });

// Many sizes while the view is being dragged: the first goes at once, the last when the gap
// is over; those in between never go.
TEST(RemoteResizeTest, WhileTheViewIsDraggedOnlyTheFirstAndLastSizesGo) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    for (int width = 100; width <= 200; width += 10)
        r.s.viewer.RequestDesktopSize(width, 80);
    Bytes expected = SetDesktopSizeBytes(100, 80, {{0x12345678, 0, 0, 100, 80, 0xA5000001}});
    PutBytes(expected, SetDesktopSizeBytes(200, 80, {{0x12345678, 0, 0, 200, 80, 0xA5000001}}));
    ASSERT_TRUE(r.WaitSent(expected.size()));
    EXPECT_EQ(r.Sent(), expected);
}

// Requests the control does not send: the size the frame has, sizes it could not take on,
// and any while the view is stretched.
TEST(RemoteResizeTest, SizesNotWorthAskingForAreNotSent) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    r.s.viewer.RequestDesktopSize(64, 30);
    r.s.viewer.RequestDesktopSize(0, 30);
    r.s.viewer.RequestDesktopSize(5000, 4000);
    r.s.viewer.SetStretch(true);
    r.s.viewer.RequestDesktopSize(100, 50);
    r.s.viewer.SetStretch(false);
    r.s.viewer.RequestUpdate();
    ASSERT_TRUE(r.WaitSent(10));
    EXPECT_EQ(r.Sent(), UpdateRequestBytes(true, 64, 30));
}

// Before the server has shown that it takes requests, and once the option is off, nothing
// is asked.
TEST(RemoteResizeTest, NothingIsAskedOfAServerThatHasNotShownItTakesRequests) {
    ScriptedSession s;
    s.viewer.SetResizeRemote(true);
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 30, Format32())));
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
    const std::size_t handshake = ClientHandshakeNone(false, 5).size() + 4;
    s.viewer.RequestDesktopSize(100, 50);
    s.viewer.RequestUpdate();
    ASSERT_TRUE(s.peer.WaitReceived(handshake + 10));
    const Bytes& all = s.peer.Received();
    EXPECT_EQ(Bytes(all.begin() + static_cast<std::ptrdiff_t>(handshake), all.end()),
              UpdateRequestBytes(false, 64, 30));
}

TEST(RemoteResizeTest, SwitchedOffNothingMoreIsAsked) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    r.s.viewer.SetResizeRemote(false);
    EXPECT_FALSE(r.s.viewer.DesktopResizable());
    r.s.viewer.RequestDesktopSize(100, 50);
    Bytes expected = SetEncodingsBytes(5);
    PutBytes(expected, UpdateRequestBytes(true, 64, 30));
    r.s.viewer.RequestUpdate();
    ASSERT_TRUE(r.WaitSent(expected.size()));
    EXPECT_EQ(r.Sent(), expected);
}

// A new session starts without the last one's layout or the server's word.
TEST(RemoteResizeTest, AClosedSessionForgetsTheLayout) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    r.s.viewer.Disconnect();
    ASSERT_TRUE(r.s.WaitClosed());
    EXPECT_FALSE(r.s.viewer.DesktopResizable());
    EXPECT_TRUE(r.s.viewer.Screens().empty());
}

// Layouts that make no sense for their desktop: the frame takes the size, the screens last
// kept stay, and a request goes out with them.
struct OddLayout {
    const char* name;
    ScreenLayout screens;
};

void PrintTo(const OddLayout& c, std::ostream* os) {
    *os << c.name;
}

class RemoteResizeOddLayoutTest : public ::testing::TestWithParam<OddLayout> {};

TEST_P(RemoteResizeOddLayoutTest, KeepsTheScreensItHad) {
    RemoteResizeSession r;
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.s.Deliver(LayoutUpdate(ServerChange, 0, 70, 30, GetParam().screens)));
    ASSERT_FALSE(r.s.Closed());
    EXPECT_EQ(r.s.Events(), Events{"framesize:70x30"});
    EXPECT_EQ(r.s.viewer.Screens(), TwoScreens);
    r.s.viewer.RequestDesktopSize(90, 40);
    // The full update of the new size, then the request.
    Bytes expected = UpdateRequestBytes(false, 70, 30);
    PutBytes(expected, SetDesktopSizeBytes(90, 40, {{0x12345678, 0, 0, 90, 40, 0xA5000001}}));
    ASSERT_TRUE(r.WaitSent(expected.size()));
    EXPECT_EQ(r.Sent(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    HostileLayouts, RemoteResizeOddLayoutTest,
    ::testing::Values(OddLayout{"NoScreen", {}}, OddLayout{"EmptyScreen", {{1, 0, 0, 0, 30, 0}}},
                      OddLayout{"PastTheRightEdge", {{1, 1, 0, 70, 30, 0}}},
                      OddLayout{"PastTheBottom", {{1, 0, 65535, 70, 30, 0}}},
                      OddLayout{"FarOutside", {{1, 65535, 65535, 65535, 65535, 0}}},
                      OddLayout{"TheMostScreens", ScreenLayout(255, Screen{1, 0, 0, 71, 30, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes the frame cannot take end the session as ServerInit's and DesktopSize's do.
TEST(RemoteResizeTest, ALayoutOfAnUnusableSizeEndsTheSession) {
    for (const auto& [width, height] : {std::pair{0u, 30u}, std::pair{64u, 0u},
                                        std::pair{4097u, 3072u}, std::pair{65535u, 65535u}}) {
        RemoteResizeSession r;
        ASSERT_TRUE(r.Start());
        r.s.Deliver(LayoutUpdate(ServerChange, 0, width, height, {{1, 0, 0, 1, 1, 0}}));
        ASSERT_TRUE(r.s.WaitClosed());
        EXPECT_EQ(r.s.Events(), (Events{"status:Unsupported Frame Buffer Size:" +
                                            std::to_string(width) + "x" + std::to_string(height),
                                        "close"}));
    }
}

} // namespace
} // namespace corvex::viewer::test
