/*
 * Opens a TCP listener on a loopback port the system picks and never accepts on it, so a client
 * that connects stays unanswered. With Queue::Full the backlog is 0 and taken up by a connection
 * of its own. Any failing step throws, and the destructor closes both sockets.
 */
#include "ShellTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::shell::test {

SilentListener::SilentListener(Queue queue)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed port lets bind pick a free one, which getsockname then reads back into address.
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, queue == Queue::Full ? 0 : 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("silent listener: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    if (queue == Queue::Full) {
        // A backlog of 0 holds one connection that is never accepted; later ones wait
        // unanswered.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler_ < 0 ||
            ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("silent listener: cannot fill the queue");
        }
    }
}

SilentListener::~SilentListener() {
    if (filler_ >= 0) {
        ::close(filler_);
    }
    ::close(fd_);
}

} // namespace corvex::shell::test
