#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace corvex::viewer::test {
namespace {

using Events = std::vector<std::string>;

// A 32-bit pixel (red at 16, green at 8, blue at 0) as it goes on the wire.
void PutPixel32(Bytes& out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    out.insert(out.end(), {b, g, r, 0});
}

std::uint32_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r | (g << 8) | (b << 16);
}

Bytes DesktopSizeRect(unsigned width, unsigned height) {
    return RectHeader(0, 0, width, height, DesktopSizeEncoding);
}

struct Request {
    bool incremental;
    unsigned width, height;
};

// Waits for the update requests the control has sent since the session started, and
// compares them with these.
void ExpectRequestsSent(ScriptedSession& s, std::initializer_list<Request> requests) {
    Bytes expected;
    for (const Request& r : requests)
        PutBytes(expected, UpdateRequestBytes(r.incremental, r.width, r.height));
    ASSERT_TRUE(s.peer.WaitReceived(ClientHandshakeNone(false, 5).size() + expected.size()));
    EXPECT_EQ(s.SentSinceStart(), expected);
}

// One update: a pixel at the top left of the old 4 x 4 frame, the new size 6 x 3, then a
// pixel at the new frame's bottom right corner, outside the old frame.
Bytes ResizeMidUpdate() {
    Bytes stream = UpdateHeader(3);
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutPixel32(stream, 0x11, 0x22, 0x33);
    PutBytes(stream, DesktopSizeRect(6, 3));
    PutBytes(stream, RectHeader(5, 2, 1, 1, 0));
    PutPixel32(stream, 0x44, 0x55, 0x66);
    return stream;
}

TEST(DesktopSizeTest, RectanglesAfterTheNewSizeAreDecodedIntoTheNewFrame) {
    const Bytes stream = ResizeMidUpdate();
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
        ASSERT_TRUE(s.Deliver(stream, cuts));
        ASSERT_FALSE(s.Closed());
        const FrameBitmap& frame = *s.viewer.Frame();
        EXPECT_EQ(frame.Width(), 6);
        EXPECT_EQ(frame.Height(), 3);
        EXPECT_EQ(s.viewer.FrameWidth(), 6);
        EXPECT_EQ(s.viewer.FrameHeight(), 3);
        EXPECT_EQ(frame.GetPixel(5, 2), Colour(0x44, 0x55, 0x66));
        // The new frame starts black: the pixel drawn before the resize is gone.
        EXPECT_EQ(frame.GetPixel(0, 0), 0u);
        EXPECT_EQ(s.Events(), Events{"framesize:6x3"});
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 1u);
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
    }
}

TEST(DesktopSizeTest, AFullUpdateOfTheNewSizeIsAskedForAndLaterRequestsCoverIt) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    s.viewer.RequestUpdate();
    ASSERT_TRUE(s.Deliver(ResizeMidUpdate()));
    s.viewer.RequestUpdate();
    ExpectRequestsSent(s, {{false, 4, 4}, {false, 6, 3}, {true, 6, 3}});
}

TEST(DesktopSizeTest, TheViewTakesTheNewSize) {
    ScriptedSession s;
    s.host.clientWidth = 4;
    s.host.clientHeight = 4;
    s.viewer.SetAutoScroll(false);
    ASSERT_TRUE(s.StartRunning(8, 8, Format32()));
    s.viewer.SetScrollX(3);
    s.viewer.SetScrollY(3);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, DesktopSizeRect(6, 5));
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_EQ(s.host.horizontal.range, 6);
    EXPECT_EQ(s.host.vertical.range, 5);
    // Offsets are held inside the smaller frame.
    EXPECT_EQ(s.viewer.ScrollX(), 1);
    EXPECT_EQ(s.viewer.ScrollY(), 0);
    EXPECT_GE(s.host.invalidations, 1);
}

TEST(DesktopSizeTest, AHandlerThatClosesOnTheNewSizeStopsTheUpdate) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    s.viewer.OnFrameSize = [](TCorvexVNCViewer& sender, int, int) { sender.Disconnect(); };
    s.Deliver(ResizeMidUpdate());
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.viewer.Frame(), nullptr);
    EXPECT_EQ(s.viewer.FrameWidth(), 0);
}

struct RefusedSize {
    const char* name;
    unsigned width, height;
};

void PrintTo(const RefusedSize& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class DesktopSizeRefusedTest : public ::testing::TestWithParam<RefusedSize> {};

TEST_P(DesktopSizeRefusedTest, EndsTheSessionAsServerInitDoes) {
    const RefusedSize& c = GetParam();
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, DesktopSizeRect(c.width, c.height));
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutPixel32(stream, 1, 2, 3);
    s.Deliver(stream);
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.Events(), (Events{"status:Unsupported Frame Buffer Size:" +
                                      std::to_string(c.width) + "x" + std::to_string(c.height),
                                  "close"}));
}

INSTANTIATE_TEST_SUITE_P(HostileSizes, DesktopSizeRefusedTest,
                         ::testing::Values(RefusedSize{"ZeroWidth", 0, 600},
                                           RefusedSize{"ZeroHeight", 800, 0},
                                           RefusedSize{"OneColumnTooWide", 4097, 3072},
                                           RefusedSize{"OneRowTooHigh", 3072, 4097},
                                           RefusedSize{"Largest", 65535, 65535}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopSizeTest, TheLargestFrameIsTakenOn) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, DesktopSizeRect(4096, 3072));
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_FALSE(s.Closed());
    EXPECT_EQ(s.viewer.Frame()->Width(), 4096);
    EXPECT_EQ(s.viewer.Frame()->Height(), 3072);
    EXPECT_EQ(s.Events(), Events{"framesize:4096x3072"});
}

// A size the frame already has changes nothing: no event, no request, the picture stays.
TEST(DesktopSizeTest, AnUnchangedSizeIsPassedOver) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    s.viewer.RequestUpdate();
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, RectHeader(3, 3, 1, 1, 0));
    PutPixel32(stream, 0x44, 0x55, 0x66);
    PutBytes(stream, DesktopSizeRect(4, 4));
    const FrameBitmap* frame = s.viewer.Frame();
    ASSERT_TRUE(s.Deliver(stream));
    s.viewer.RequestUpdate();
    EXPECT_TRUE(s.Events().empty());
    EXPECT_EQ(s.viewer.Frame(), frame);
    EXPECT_EQ(s.viewer.Frame()->GetPixel(3, 3), Colour(0x44, 0x55, 0x66));
    ExpectRequestsSent(s, {{false, 4, 4}, {true, 4, 4}});
}

// Many sizes in one update: each is taken on and told, and one full update of the last is
// asked for once the update is over.
TEST(DesktopSizeTest, ResizesWithinOneUpdateAskForOneFullUpdate) {
    constexpr int Alternations = 50;
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    s.viewer.RequestUpdate();
    Bytes stream = UpdateHeader(2 * Alternations + 2);
    Events expectedEvents;
    for (int i = 0; i < Alternations; ++i) {
        PutBytes(stream, DesktopSizeRect(4096, 3072));
        PutBytes(stream, DesktopSizeRect(1, 1));
        expectedEvents.insert(expectedEvents.end(), {"framesize:4096x3072", "framesize:1x1"});
    }
    PutBytes(stream, DesktopSizeRect(6, 3));
    PutBytes(stream, RectHeader(5, 2, 1, 1, 0));
    PutPixel32(stream, 0x44, 0x55, 0x66);
    expectedEvents.push_back("framesize:6x3");
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_EQ(s.Events(), expectedEvents);
    EXPECT_EQ(s.viewer.Frame()->GetPixel(5, 2), Colour(0x44, 0x55, 0x66));
    s.viewer.RequestUpdate();
    ExpectRequestsSent(s, {{false, 4, 4}, {false, 6, 3}, {true, 6, 3}});
}

// What this process holds in memory, in bytes.
std::uint64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Taking on a new size costs the allocation only: the largest frame's 48 MiB are not
// written until something is drawn there, and until then they show black.
TEST(DesktopSizeTest, ANewFrameIsBlackWithoutBeingFilled) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, DesktopSizeRect(4096, 3072));
    const std::uint64_t before = ResidentBytes();
    ASSERT_TRUE(s.Deliver(stream));
    const std::uint64_t grown = ResidentBytes() - std::min(before, ResidentBytes());
    const FrameBitmap& frame = *s.viewer.Frame();
    ASSERT_EQ(frame.Width(), 4096);
    // The address sanitizer's shadow of the frame takes an eighth of it.
    EXPECT_LT(grown, 16u * 1024u * 1024u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4095, 0}, std::pair{2000, 1500},
                               std::pair{0, 3071}, std::pair{4095, 3071}})
        EXPECT_EQ(frame.GetPixel(x, y), 0u) << x << "," << y;
}

} // namespace
} // namespace corvex::viewer::test
