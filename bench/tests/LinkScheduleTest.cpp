// The emulated link's schedule on given times: the delay of half the round trip, and the
// token bucket's cap on the bytes that have left by any moment.

#include "link/LinkSchedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvex::bench {
namespace {

using Clock = LinkSchedule::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Clock::time_point Start = Clock::time_point{} + std::chrono::hours(1);

struct Arrival {
    milliseconds at;
    std::size_t bytes;
};

std::vector<Clock::time_point> Schedule(const LinkShape& shape,
                                        const std::vector<Arrival>& arrivals) {
    LinkSchedule schedule(shape);
    std::vector<Clock::time_point> releases;
    for (const Arrival& arrival : arrivals)
        releases.push_back(schedule.Release(Start + arrival.at, arrival.bytes));
    return releases;
}

double MillisecondsAfterStart(Clock::time_point when) {
    return std::chrono::duration<double, std::milli>(when - Start).count();
}

TEST(LinkScheduleTest, UncappedLinkDelaysEveryChunkByHalfTheRoundTrip) {
    const LinkShape shape{milliseconds(50), 0, 16384};
    const std::vector<Arrival> arrivals = {
        {milliseconds(0), 100000}, {milliseconds(0), 1}, {milliseconds(7), 5000}};
    const std::vector<Clock::time_point> releases = Schedule(shape, arrivals);
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        EXPECT_EQ(releases[i], Start + arrivals[i].at + milliseconds(25)) << "chunk " << i;
}

TEST(LinkScheduleTest, CappedLinkLetsOutNoMoreThanTheBucketAndTheRateAllow) {
    // 10 Mbit/s: 1250 bytes per millisecond; a 16 KiB bucket; 20 ms round trip.
    const LinkShape shape{milliseconds(20), 10, 16384};
    const std::vector<Arrival> arrivals(40, Arrival{milliseconds(0), 12500});
    const std::vector<Clock::time_point> releases = Schedule(shape, arrivals);
    double sent = 0;
    for (std::size_t i = 0; i < releases.size(); ++i) {
        sent += 12500;
        const double departed = MillisecondsAfterStart(releases[i]) - 10;
        EXPECT_LE(sent, 16384 + 1250 * departed + 1) << "chunk " << i;
        if (i > 0) {
            EXPECT_GE(releases[i], releases[i - 1]) << "chunk " << i;
        }
    }
    // The bucket's first 16384 bytes go at once, the rest at the line rate: not later either.
    EXPECT_NEAR(MillisecondsAfterStart(releases.back()), 10 + (40 * 12500 - 16384) / 1250.0, 0.01);
}

TEST(LinkScheduleTest, CappedLinkBelowItsRateOnlyDelays) {
    const LinkShape shape{milliseconds(100), 100, 16384};
    std::vector<Arrival> arrivals;
    for (int i = 0; i < 20; ++i)
        arrivals.push_back({milliseconds(10 * i), 10000}); // 8 Mbit/s
    const std::vector<Clock::time_point> releases = Schedule(shape, arrivals);
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        EXPECT_EQ(releases[i], Start + arrivals[i].at + milliseconds(50)) << "chunk " << i;
}

TEST(LinkScheduleTest, IdleCappedLinkRefillsItsBucketOnlyToItsSize) {
    const LinkShape shape{microseconds(0), 8, 10000}; // 1000 bytes per millisecond
    const std::vector<Clock::time_point> releases = Schedule(
        shape,
        {{milliseconds(0), 10000}, {milliseconds(1000), 10000}, {milliseconds(1000), 10000}});
    EXPECT_EQ(releases[0], Start);
    EXPECT_EQ(releases[1], Start + milliseconds(1000));
    EXPECT_NEAR(MillisecondsAfterStart(releases[2]), 1010, 0.01);
}

} // namespace
} // namespace corvex::bench
