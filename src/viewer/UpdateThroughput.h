#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

// What one FramebufferUpdate took on the wire: its bytes, and the time the control spent
// waiting for them.
struct UpdateMeasure {
    std::uint64_t bytes = 0;
    std::chrono::steady_clock::duration wireTime{};
};

// Measures each update as its bytes arrive. Only the waits between chunks count, not the
// time the control spends decoding and drawing them, so a slow machine does not pass for a
// slow link: when the next chunk is already there once the last one is handled, the link
// kept up and adds nothing.
class UpdateThroughput {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // bytes arrived at now; updateUnderWay: an update was already being received before
    // them, so the wait since the last chunk was handled was the wire's.
    void ChunkArrived(std::size_t bytes, TimePoint now, bool updateUnderWay);
    // The chunk has been handled (decoded and drawn) at now.
    void ChunkHandled(TimePoint now) { lastHandled_ = now; }
    // The update under way ended: what it took. The next update is measured afresh.
    UpdateMeasure UpdateEnded();

private:
    UpdateMeasure current_;
    TimePoint lastHandled_{};
};

} // namespace corvex::viewer
