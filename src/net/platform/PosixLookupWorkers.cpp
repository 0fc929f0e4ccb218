#include "net/platform/PosixLookupWorkers.h"

#include "net/base/DebugLog.h"

#include <system_error>
#include <thread>

namespace corvex::net::posix {

LookupWorkers::LookupWorkers(std::size_t limit) : limit_(limit) {}

bool LookupWorkers::Run(Job job) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(job));
    if (running_ == limit_) {
        return true;
    }
    // Started under the lock: the new thread waits for it before looking at the queue.
    try {
        std::thread([this] { Work(); }).detach();
        ++running_;
        return true;
    } catch (const std::system_error& e) {
        DebugLogDiscard("posix lookup, starting a helper thread", e.what());
    }
    if (running_ > 0) {
        return true; // a running thread takes it
    }
    waiting_.pop_back();
    return false;
}

void LookupWorkers::Work() {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                --running_;
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        job();
    }
}

} // namespace corvex::net::posix
