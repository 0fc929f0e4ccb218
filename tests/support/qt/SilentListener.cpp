#include "qt/ShellTestSupport.h"
#include "rfb/Loopback.h"

namespace corvex::shell::test {

SilentListener::SilentListener(Queue queue) {
    std::uint16_t port = 0;
    fd_ = support::ListenOnLoopback(port, queue == Queue::Full ? 0 : 8);
    port_ = port;
    if (queue == Queue::Full) {
        // A backlog of 0 holds one connection that is never accepted; later ones wait
        // unanswered.
        filler_ = support::ConnectToLoopback(port);
    }
}

int RefusingPort() {
    std::uint16_t port = 0;
    support::ListenOnLoopback(port, 1);
    return port;
}

} // namespace corvex::shell::test
