#pragma once

#include "net/line/LineUSocket.h"

#include <chrono>
#include <functional>

namespace corvex::net {

// Result of a wait that was given up: time limit, quit request or end of the application.
constexpr int SyncWaitGivenUp = 12001;

// A socket that lets code written in a blocking style wait for an asynchronous result: the
// caller names a flag that an event handler will set, and the socket keeps processing the
// thread's events until it is set.
class TCustomSyncUSocket : public TCustomLineUSocket {
public:
    explicit TCustomSyncUSocket(void* owner = nullptr) : TCustomLineUSocket(owner) {}

    // The longest wait in milliseconds; 0 or less: no limit.
    int SyncTimeout() const { return syncTimeout_; }
    void SetSyncTimeout(int value) { syncTimeout_ = value; }

    // Processes events until doneFlag is set (0), or gives up (SyncWaitGivenUp) when the time
    // limit passes, the event loop was asked to quit or QuitSeen is set. A flag already set
    // returns 0 without processing anything.
    virtual int WaitForFlag(bool& doneFlag);
    // Clears doneFlag, calls proc when given, then waits for the flag.
    virtual int RunAndWait(const std::function<void()>& proc, bool& doneFlag);

protected:
    // When the current wait expires.
    std::chrono::steady_clock::time_point syncTimeStop_;

private:
    int syncTimeout_ = 0;
};

} // namespace corvex::net
