/*
 * Implements the blocking-style waits by polling: WaitForFlag pumps the thread's messages until
 * the flag flips or a stop condition holds.
 */
#include "net/sync/SyncUSocket.h"

#include <thread>

namespace corvex::net {

int TCustomSyncUSocket::WaitForFlag(bool& doneFlag) {
    using Clock = std::chrono::steady_clock;
    const bool limited = syncTimeout_ > 0;
    // The stop time is set even without a limit; limited keeps it from being consulted then.
    syncTimeStop_ = Clock::now() + std::chrono::milliseconds(syncTimeout_);
    EventLoop& loop = EventLoop::Current();
    for (;;) {
        if (doneFlag)
            return 0;
        if (limited && Clock::now() > syncTimeStop_)
            return SyncWaitGivenUp;
        if (loop.QuitRequested() || QuitSeen())
            return SyncWaitGivenUp;
        // After StaysAlive returns false no member is touched; the result comes from doneFlag
        // alone.
        if (!StaysAlive([this] { PumpMessages(); }))
            return doneFlag ? 0 : SyncWaitGivenUp;
        // The rest of the time slice goes to other threads; the wait itself keeps polling.
        std::this_thread::yield();
    }
}

int TCustomSyncUSocket::RunAndWait(const std::function<void()>& proc, bool& doneFlag) {
    // Cleared before proc runs, so a handler that sets it during proc still ends the wait at once.
    doneFlag = false;
    if (proc)
        proc();
    return WaitForFlag(doneFlag);
}

} // namespace corvex::net
