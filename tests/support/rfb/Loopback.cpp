/*
 * Blocking TCP helpers on the loopback address for test servers and clients. Setup failures throw
 * with the errno value, while data transfers report failure as false. Both transfer functions
 * share MoveAll, which keeps calling until partial sends or receives add up to the full size.
 */
#include "rfb/Loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::support {

namespace {

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// errno is read while the message is built, so this must run straight after the failing call.
[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string(what) + " failed: errno " + std::to_string(errno));
}

// Sends or receives all bytes, one call of step at a time, retrying after a signal; false on
// the end of the stream or a failure.
template <class Byte, class Step> bool MoveAll(Byte* bytes, std::size_t size, Step step) {
    while (size > 0) {
        const ssize_t n = step(bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

UniqueFd ListenOnLoopback(std::uint16_t& port, int backlog, LoopbackFamily family) {
    const bool ipv6 = family == LoopbackFamily::Ipv6;
    UniqueFd fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        Fail("socket");
    // Connections it accepted keep the port while they close; they must not keep it from a
    // listener started again on it.
    const int reuse = 1;
    // Set before bind, which is where the option takes effect.
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        Fail("setsockopt");
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6) {
        // With IPV6_V6ONLY the ::1 listener takes no IPv4-mapped connections.
        const int only = 1;
        if (::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0)
            Fail("setsockopt(IPV6_V6ONLY)");
        sockaddr_in6 loopback{};
        loopback.sin6_family = AF_INET6;
        loopback.sin6_addr = in6addr_loopback;
        loopback.sin6_port = htons(port);
        std::memcpy(&address, &loopback, sizeof loopback);
        length = sizeof loopback;
    } else {
        const sockaddr_in loopback = LoopbackAddress(port);
        std::memcpy(&address, &loopback, sizeof loopback);
        length = sizeof loopback;
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        Fail("bind");
    if (::listen(fd.get(), backlog) != 0)
        Fail("listen");
    // getsockname gives back the port actually bound, which matters when the caller passed 0.
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("getsockname");
    // Both records keep the port in the same place, after the family.
    std::uint16_t networkPort = 0;
    std::memcpy(&networkPort, reinterpret_cast<const char*>(&address) + sizeof(sa_family_t),
                sizeof networkPort);
    port = ntohs(networkPort);
    return fd;
}

UniqueFd ConnectToLoopback(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        Fail("socket");
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("connect");
    return fd;
}

bool WaitReadable(int fd, Timeout timeout) {
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        // A signal restarts poll with the full timeout again. POLLHUP or POLLERR also count as
        // readable, so the following recv sees the end or the error.
        n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

bool SendAll(int fd, const void* data, std::size_t size) {
    return MoveAll(static_cast<const std::uint8_t*>(data), size,
                   [fd](const std::uint8_t* at, std::size_t left) {
                       // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE failure instead
                       // of a SIGPIPE. SendAll has no time-out of its own.
                       return ::send(fd, at, left, MSG_NOSIGNAL);
                   });
}

// The timeout bounds each wait for more bytes, not the whole transfer: 100 bytes arriving in four
// pieces may take up to four timeouts.
bool ReceiveExactly(int fd, void* data, std::size_t size, Timeout timeout) {
    return MoveAll(static_cast<std::uint8_t*>(data), size,
                   [fd, timeout](std::uint8_t* at, std::size_t left) -> ssize_t {
                       return WaitReadable(fd, timeout) ? ::recv(fd, at, left, 0) : 0;
                   });
}

} // namespace corvex::support
