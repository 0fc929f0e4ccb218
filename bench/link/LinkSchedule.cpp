/*
 * Computes release times with a token bucket. Tokens refill at the line rate from the last
 * departure, up to the burst size. A chunk leaves once the bucket covers it, but never before the
 * previous chunk, and then travels for half the round trip.
 */
#include "link/LinkSchedule.h"

#include <algorithm>

namespace corvex::bench {

namespace {

using Seconds = std::chrono::duration<double>;

} // namespace

LinkSchedule::LinkSchedule(const LinkShape& shape)
    : oneWay_(std::chrono::duration_cast<Clock::duration>(shape.roundTrip) / 2),
      bytesPerSecond_(shape.megabitsPerSecond * 1e6 / 8),
      burst_(static_cast<double>(shape.burstBytes)), tokens_(burst_) {}

LinkSchedule::Clock::time_point LinkSchedule::Release(Clock::time_point arrival, std::size_t n) {
    Clock::time_point departure = std::max(arrival, lastDeparture_);
    if (bytesPerSecond_ > 0) {
        if (tokensAt_ != Clock::time_point{})
            tokens_ = std::min(burst_,
                               tokens_ + Seconds(departure - tokensAt_).count() * bytesPerSecond_);
        const auto bytes = static_cast<double>(n);
        // Example: at 1e6 bytes/s, an empty bucket and a 16384-byte chunk move the departure
        // 16.384 ms later and leave the bucket at 0.
        if (tokens_ < bytes) {
            // A chunk larger than the bucket waits for all its bytes at the line rate.
            departure += std::chrono::duration_cast<Clock::duration>(
                Seconds((bytes - tokens_) / bytesPerSecond_));
            tokens_ = bytes;
        }
        tokens_ -= bytes;
        tokensAt_ = departure;
    }
    lastDeparture_ = departure;
    return departure + oneWay_;
}

} // namespace corvex::bench
