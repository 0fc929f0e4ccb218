#include "shell/common/EventLoopBridge.h"

#include "net/loop/EventLoop.h"

namespace corvex::shell {

EventLoopBridge::EventLoopBridge(net::EventLoop& loop)
    : loop_(loop), notifier_(loop.Fd(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { RunPending(); });
}

void EventLoopBridge::RunPending() {
    // A nested Qt loop started by a handler must not dispatch the network loop again
    // while it is inside its own dispatch.
    notifier_.setEnabled(false);
    loop_.RunPending();
    notifier_.setEnabled(true);
}

} // namespace corvex::shell
