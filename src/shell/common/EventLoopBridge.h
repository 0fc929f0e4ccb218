#pragma once

#include <QSocketNotifier>

namespace corvex::net {
class EventLoop;
}

namespace corvex::shell {

// Runs the network event loop inside Qt's: whenever the loop's descriptor is readable
// (sockets, timers, posted messages), its pending work is dispatched.
class EventLoopBridge {
public:
    explicit EventLoopBridge(net::EventLoop& loop);
    EventLoopBridge(const EventLoopBridge&) = delete;
    EventLoopBridge& operator=(const EventLoopBridge&) = delete;

private:
    void RunPending();

    net::EventLoop& loop_;
    QSocketNotifier notifier_;
};

} // namespace corvex::shell
