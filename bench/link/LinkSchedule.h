#pragma once

#include <chrono>
#include <cstddef>

namespace corvex::bench {

// The shape of an emulated link: a round trip split evenly between the two directions, and a
// bandwidth cap per direction (0: none) taken from a token bucket that holds burstBytes.
struct LinkShape {
    std::chrono::microseconds roundTrip{0};
    double megabitsPerSecond = 0;
    std::size_t burstBytes = 16 * 1024;
};

// When each chunk of one direction leaves the far end of the link. Chunks leave in the order
// they came; a chunk waits until the bucket holds its bytes, then travels for half the round
// trip. Pure arithmetic on the times it is given, so it can be checked without a clock.
class LinkSchedule {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinkSchedule(const LinkShape& shape);

    // The chunk of n bytes that entered the link at arrival leaves it at the time returned.
    Clock::time_point Release(Clock::time_point arrival, std::size_t n);

private:
    Clock::duration oneWay_;
    double bytesPerSecond_; // 0: uncapped
    double burst_;
    double tokens_;
    Clock::time_point tokensAt_{}; // the time tokens_ was counted at
    Clock::time_point lastDeparture_{};
};

} // namespace corvex::bench
