// The rectangles of an update are shown together when the update ends, however thinly its
// bytes arrive; an update that takes long is shown as it comes, at a bounded rate.

#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"
#include "viewer/display/PendingRepaints.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

using Copy = RecordingHost::Copy;

TEST(UpdateRepaintTest, DecodedRectanglesWaitForTheEndOfTheirUpdate) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(8, 8, Format32()));
    ASSERT_TRUE(s.BeginRun());
    Bytes firstRect = UpdateHeader(3);
    PutBytes(firstRect, RectHeader(1, 2, 1, 1, 0));
    PutBytes(firstRect, {1, 2, 3, 0});
    Bytes rest;
    PutBytes(rest, RectHeader(3, 4, 1, 1, 0));
    PutBytes(rest, {4, 5, 6, 0});
    PutBytes(rest, RectHeader(0, 0, 2, 2, 1)); // CopyRect from (5, 5)
    PutU16(rest, 5);
    PutU16(rest, 5);

    ASSERT_TRUE(s.Deliver(firstRect));
    EXPECT_EQ(s.viewer.Frame()->GetPixel(1, 2), 0x00010203u) << "the rectangle is decoded";
    EXPECT_TRUE(s.host.copies.empty()) << "but not shown while its update goes on";

    ASSERT_TRUE(s.Deliver(rest));
    EXPECT_EQ(s.UpdatesInRun(), 1u);
    const FrameBitmap* frame = s.viewer.Frame();
    EXPECT_EQ(s.host.copies, (std::vector<Copy>{{frame, 1, 2, 1, 1, 1, 2},
                                                {frame, 3, 4, 1, 1, 3, 4},
                                                {frame, 0, 0, 2, 2, 0, 0}}));
}

TEST(UpdateRepaintTest, PendingAreasComeDueAfterTheFlushIntervalAndLeaveInOrder) {
    using Clock = PendingRepaints::Clock;
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
    PendingRepaints pending;
    EXPECT_FALSE(pending.Due(start + std::chrono::hours(1))) << "nothing pending";

    pending.Add({1, 2, 3, 4}, start);
    pending.Add({5, 6, 7, 8}, start + PendingRepaints::FlushEvery / 2);
    EXPECT_FALSE(pending.Due(start + PendingRepaints::FlushEvery - std::chrono::milliseconds(1)));
    EXPECT_TRUE(pending.Due(start + PendingRepaints::FlushEvery));
    EXPECT_EQ(pending.Take(), (std::vector<ViewRect>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
    EXPECT_TRUE(pending.Take().empty());

    // The interval counts from the first area added after a take.
    const Clock::time_point later = start + 10 * PendingRepaints::FlushEvery;
    pending.Add({0, 0, 1, 1}, later);
    EXPECT_FALSE(pending.Due(later + PendingRepaints::FlushEvery / 2));
    EXPECT_TRUE(pending.Due(later + PendingRepaints::FlushEvery));
}

} // namespace
} // namespace corvex::viewer::test
