#include "viewer/DesktopSizeThrottle.h"

namespace corvex::viewer {

DesktopSizeThrottle::DesktopSizeThrottle(Send send, std::chrono::milliseconds gap)
    : send_(std::move(send)), timer_([this] { GapOver(); }) {
    timer_.SetInterval(gap);
}

void DesktopSizeThrottle::Request(int width, int height) {
    const Size size{width, height};
    if (!InGap()) {
        SendNow(size);
        return;
    }
    // Back to the size already sent: nothing more to send.
    if (size == lastSent_)
        waiting_.reset();
    else
        waiting_ = size;
}

void DesktopSizeThrottle::Reset() {
    waiting_.reset();
    timer_.SetEnabled(false);
}

void DesktopSizeThrottle::GapOver() {
    if (!waiting_) {
        timer_.SetEnabled(false);
        return;
    }
    const Size size = *waiting_;
    waiting_.reset();
    SendNow(size);
}

// The gap opens before the size goes: a send that ends the session resets the throttle.
void DesktopSizeThrottle::SendNow(Size size) {
    lastSent_ = size;
    timer_.SetEnabled(true);
    send_(size.first, size.second);
}

} // namespace corvex::viewer
