#include "viewer/QualityChooser.h"

#include "viewer/TightQuality.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvex::viewer {
namespace {

using std::chrono::milliseconds;

// An update of bytes that kept the control waiting for waitMs.
UpdateMeasure Update(std::uint64_t bytes, int waitMs) {
    return {bytes, milliseconds(waitMs)};
}

// The same update, over and over: the quality the estimate settles on.
std::optional<int> SettledQuality(std::uint64_t bytes, int waitMs) {
    QualityChooser chooser;
    for (int i = 0; i < 20; ++i)
        chooser.Measured(Update(bytes, waitMs));
    return chooser.Quality();
}

// 100 KB updates at each link speed: the quality falls with the bandwidth; on a link that
// keeps up with the control (no wait) every pixel stays exact.
TEST(QualityChooserTest, QualityFallsWithTheThroughput) {
    struct Case {
        const char* link;
        int waitMs; // for 100 000 bytes
        std::optional<int> quality;
    };
    const std::vector<Case> cases = {
        {"no wait", 0, std::nullopt}, {"1 Gbit/s", 1, std::nullopt}, {"100 Mbit/s", 8, 8},
        {"30 Mbit/s", 27, 7},         {"10 Mbit/s", 80, 6},          {"5 Mbit/s", 160, 5},
        {"3 Mbit/s", 267, 4},         {"1.5 Mbit/s", 533, 3},        {"700 kbit/s", 1143, 2},
        {"200 kbit/s", 4000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(SettledQuality(100000, c.waitMs), c.quality);
    }
}

// Until something is measured nothing is lossy; small updates are not measured at all, as
// their time is the round trip's more than the bandwidth's.
TEST(QualityChooserTest, LosslessUntilALargeUpdateIsMeasured) {
    QualityChooser chooser;
    EXPECT_EQ(chooser.Quality(), std::nullopt);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(chooser.Measured(Update(QualityChooser::MinMeasuredBytes - 1, 500)));
    EXPECT_EQ(chooser.Quality(), std::nullopt);
    EXPECT_EQ(chooser.KbitPerSecond(), std::nullopt);
    EXPECT_TRUE(chooser.Measured(Update(QualityChooser::MinMeasuredBytes, 500)));
    EXPECT_NE(chooser.Quality(), std::nullopt);
}

// A link near a band's edge keeps its choice: from 10 Mbit/s (quality 6) to just above the
// 20 Mbit/s edge of quality 7 changes nothing, and only well past it does the choice move.
TEST(QualityChooserTest, ChoiceMovesOnlyWellPastABandsEdge) {
    QualityChooser chooser;
    for (int i = 0; i < 20; ++i)
        chooser.Measured(Update(100000, 80));
    ASSERT_EQ(chooser.Quality(), 6);
    int changes = 0;
    for (int i = 0; i < 20; ++i)
        changes += chooser.Measured(Update(100000, 38)) ? 1 : 0; // 21 Mbit/s
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(chooser.Quality(), 6);
    for (int i = 0; i < 20; ++i)
        changes += chooser.Measured(Update(100000, 30)) ? 1 : 0; // 26.7 Mbit/s
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(chooser.Quality(), 7);
}

// One slow update among fast ones moves the smoothed estimate only part of the way.
TEST(QualityChooserTest, OneSlowUpdateIsSmoothedOver) {
    QualityChooser chooser;
    for (int i = 0; i < 20; ++i)
        chooser.Measured(Update(100000, 8)); // 100 Mbit/s: quality 8
    ASSERT_EQ(chooser.Quality(), 8);
    chooser.Measured(Update(100000, 40)); // one at 20 Mbit/s
    EXPECT_EQ(chooser.Quality(), 8);
}

// Only the waits between chunks count: time spent handling a chunk is the control's own.
TEST(QualityChooserTest, ThroughputCountsTheWaitsBetweenChunksOnly) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0{};
    UpdateThroughput meter;
    meter.ChunkHandled(t0 - milliseconds(200)); // the last update's end; idle since
    meter.ChunkArrived(1000, t0, false);        // the next update's header arrives
    meter.ChunkHandled(t0 + milliseconds(50));
    meter.ChunkArrived(1000, t0 + milliseconds(60), true); // waited 10 ms
    meter.ChunkHandled(t0 + milliseconds(100));
    meter.ChunkArrived(1000, t0 + milliseconds(100), true); // was already there
    const UpdateMeasure measure = meter.UpdateEnded();
    EXPECT_EQ(measure.bytes, 3000u);
    EXPECT_EQ(measure.wireTime, milliseconds(10));
    EXPECT_EQ(meter.UpdateEnded().bytes, 0u);
}

// A lossless refresh turns JPEG off until an update has covered the whole frame.
TEST(QualityChooserTest, LosslessRefreshLastsUntilTheFrameIsCovered) {
    TightQuality quality;
    quality.SetFixed(4);
    EXPECT_EQ(quality.InForce(), 4);
    quality.BeginLosslessRefresh();
    EXPECT_EQ(quality.InForce(), std::nullopt);
    quality.RectDecoded(50 * 100);
    quality.UpdateEnded(100 * 100);
    EXPECT_EQ(quality.InForce(), std::nullopt);
    quality.RectDecoded(50 * 100);
    quality.RectDecoded(50 * 100);
    quality.UpdateEnded(100 * 100);
    EXPECT_EQ(quality.InForce(), 4);
}

} // namespace
} // namespace corvex::viewer
