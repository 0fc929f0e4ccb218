/*
 * Each change to enabled or interval stops any running loop timer and starts a new one if both
 * still allow it; the destructor stops whatever is left running.
 */
#include "viewer/UpdateTimer.h"

#include <utility>

namespace corvex::viewer {

UpdateTimer::UpdateTimer(std::function<void()> tick)
    : loop_(net::EventLoop::Current()), tick_(std::move(tick)) {}

UpdateTimer::~UpdateTimer() {
    if (timer_ != 0)
        loop_.StopTimer(timer_);
}

void UpdateTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

void UpdateTimer::SetInterval(std::chrono::milliseconds interval) {
    interval_ = interval;
    Restart();
}

void UpdateTimer::Restart() {
    if (timer_ != 0) {
        loop_.StopTimer(timer_);
        timer_ = 0;
    }
    // A zero or negative interval keeps the timer stopped even while it is enabled, so Running
    // then returns false.
    if (enabled_ && interval_.count() > 0)
        timer_ = loop_.StartTimer(interval_, [this] { tick_(); });
}

} // namespace corvex::viewer
