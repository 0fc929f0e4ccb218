#pragma once

#include "net/loop/EventLoop.h"

#include <chrono>
#include <functional>

namespace corvex::viewer {

// A repeating timer on the current thread's event loop that behaves like a form timer:
// it ticks while enabled and its interval is not zero. A new timer is disabled, with an
// interval of 1000 ms.
class UpdateTimer {
public:
    explicit UpdateTimer(std::function<void()> tick);
    ~UpdateTimer();
    UpdateTimer(const UpdateTimer&) = delete;
    UpdateTimer& operator=(const UpdateTimer&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    std::chrono::milliseconds Interval() const { return interval_; }
    void SetInterval(std::chrono::milliseconds interval);
    bool Running() const { return timer_ != 0; }

private:
    void Restart();

    net::EventLoop& loop_;
    std::function<void()> tick_;
    std::chrono::milliseconds interval_{1000};
    bool enabled_ = false;
    net::TimerId timer_ = 0;
};

} // namespace corvex::viewer
