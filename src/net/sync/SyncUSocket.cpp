#include "net/sync/SyncUSocket.h"

#include <algorithm>
#include <poll.h>

namespace corvex::net {

namespace {
// Longest sleep between two looks at the quit request while nothing happens.
constexpr std::chrono::milliseconds IdleSlice{100};
} // namespace

int TCustomSyncUSocket::WaitForFlag(bool& doneFlag) {
    using Clock = std::chrono::steady_clock;
    const bool limited = syncTimeout_ > 0;
    syncTimeStop_ = Clock::now() + std::chrono::milliseconds(syncTimeout_);
    EventLoop& loop = EventLoop::Current();
    const auto alive = Watch();
    for (;;) {
        if (doneFlag)
            return 0;
        if (limited && Clock::now() > syncTimeStop_)
            return SyncWaitGivenUp;
        if (loop.QuitRequested() || QuitSeen())
            return SyncWaitGivenUp;
        PumpMessages();
        if (alive.expired())
            return doneFlag ? 0 : SyncWaitGivenUp;
        if (doneFlag)
            continue;
        // Instead of spinning, sleep until the loop has work or the time limit is reached.
        auto slice = IdleSlice;
        if (limited)
            slice = std::clamp(
                std::chrono::ceil<std::chrono::milliseconds>(syncTimeStop_ - Clock::now()),
                std::chrono::milliseconds(1), IdleSlice);
        pollfd work{loop.Fd(), POLLIN, 0};
        ::poll(&work, 1, static_cast<int>(slice.count()));
    }
}

int TCustomSyncUSocket::RunAndWait(const std::function<void()>& proc, bool& doneFlag) {
    doneFlag = false;
    if (proc)
        proc();
    return WaitForFlag(doneFlag);
}

} // namespace corvex::net
