// The pacing of desktop size requests, on the loop's own timer: what goes at once, what waits
// for the gap's end, and what never goes. The gap is short so that the tests run quickly; they
// wait for the timer's ticks, never for a time.

#include "viewer/DesktopSizeThrottle.h"

#include "rfb/LoopbackPeer.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace corvex::viewer::test {
namespace {

using Sizes = std::vector<std::pair<int, int>>;

class DesktopSizeThrottleTest : public ::testing::Test {
protected:
    // Runs the loop until the gap under way is over and nothing waits.
    bool WaitGapsOver() {
        return PumpUntil([&] { return !throttle.InGap(); });
    }

    Sizes sent;
    DesktopSizeThrottle throttle{[this](int w, int h) { sent.emplace_back(w, h); },
                                 std::chrono::milliseconds(5)};
};

TEST_F(DesktopSizeThrottleTest, TheFirstSizeGoesAtOnce) {
    throttle.Request(800, 600);
    EXPECT_EQ(sent, (Sizes{{800, 600}}));
    EXPECT_TRUE(throttle.InGap());
    EXPECT_FALSE(throttle.Waiting());
}

TEST_F(DesktopSizeThrottleTest, WithinAGapOnlyTheLastSizeGoesWhenItIsOver) {
    throttle.Request(800, 600);
    throttle.Request(810, 600);
    throttle.Request(820, 610);
    EXPECT_EQ(sent, (Sizes{{800, 600}}));
    EXPECT_TRUE(throttle.Waiting());
    ASSERT_TRUE(PumpUntil([&] { return sent.size() == 2; }));
    EXPECT_EQ(sent, (Sizes{{800, 600}, {820, 610}}));
    // The size that went opened a gap of its own.
    EXPECT_TRUE(throttle.InGap());
    ASSERT_TRUE(WaitGapsOver());
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(DesktopSizeThrottleTest, ASizeAskedForInTheNextGapWaitsForItsEnd) {
    throttle.Request(800, 600);
    throttle.Request(900, 600);
    ASSERT_TRUE(PumpUntil([&] { return sent.size() == 2; }));
    throttle.Request(1000, 600);
    EXPECT_EQ(sent.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return sent.size() == 3; }));
    EXPECT_EQ(sent.back(), std::pair(1000, 600));
}

TEST_F(DesktopSizeThrottleTest, BackToTheSizeSentNothingMoreGoes) {
    throttle.Request(800, 600);
    throttle.Request(900, 700);
    throttle.Request(800, 600);
    EXPECT_FALSE(throttle.Waiting());
    ASSERT_TRUE(WaitGapsOver());
    EXPECT_EQ(sent, (Sizes{{800, 600}}));
}

TEST_F(DesktopSizeThrottleTest, AfterTheGapsTheNextSizeGoesAtOnce) {
    throttle.Request(800, 600);
    ASSERT_TRUE(WaitGapsOver());
    throttle.Request(640, 480);
    EXPECT_EQ(sent, (Sizes{{800, 600}, {640, 480}}));
}

TEST_F(DesktopSizeThrottleTest, AResetDropsTheWaitingSize) {
    throttle.Request(800, 600);
    throttle.Request(900, 600);
    throttle.Reset();
    EXPECT_FALSE(throttle.InGap());
    EXPECT_FALSE(throttle.Waiting());
    throttle.Request(640, 480);
    EXPECT_EQ(sent, (Sizes{{800, 600}, {640, 480}}));
}

} // namespace
} // namespace corvex::viewer::test
