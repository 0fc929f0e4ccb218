#include "net/platform/PosixLinger.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

namespace corvex::net::posix {

namespace {

// The linger time in seconds, 0 when a close would not wait.
int LingerSeconds(const PosixSocket& socket) {
    linger value{};
    socklen_t length = sizeof value;
    if (!socket.IsStream() ||
        ::getsockopt(socket.fd.get(), SOL_SOCKET, SO_LINGER, &value, &length) != 0 ||
        value.l_onoff == 0) {
        return 0;
    }
    return value.l_linger;
}

// Whether the system's close would wait for the peer: the connection is (or is being) closed
// in order, with sent bytes or the end of the stream not yet acknowledged. Unread incoming
// bytes make the close a reset, which does not wait.
bool PeerOwesAcknowledgement(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return false;
    }
    switch (info.tcpi_state) {
    case TCP_ESTABLISHED:
    case TCP_CLOSE_WAIT:
    case TCP_FIN_WAIT1:
    case TCP_CLOSING:
    case TCP_LAST_ACK:
        break;
    default:
        return false;
    }
    int unacknowledged = 0;
    int unread = 0;
    return ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
           ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

} // namespace

bool LingerRuns(PosixSocket& socket) {
    const int seconds = LingerSeconds(socket);
    if (seconds == 0 || !PeerOwesAcknowledgement(socket.fd.get())) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!socket.lingerEnd) {
        socket.lingerEnd = now + std::chrono::seconds(seconds);
    }
    return now < *socket.lingerEnd;
}

void EndLinger(const PosixSocket& socket) {
    if (LingerSeconds(socket) > 0) {
        const linger off{0, 0};
        ::setsockopt(socket.fd.get(), SOL_SOCKET, SO_LINGER, &off, sizeof off);
    }
}

} // namespace corvex::net::posix
