#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace corvex::viewer::fuzz {

namespace {

// Reads and drops what the viewer sent.
void Drain(int fd) {
    std::uint8_t scratch[4096];
    while (recv(fd, scratch, sizeof scratch, 0) > 0) {
    }
}

// Sends as much as the connection takes now; false once it is gone.
bool SendSome(int fd, const test::Bytes& stream, std::size_t& sent) {
    while (sent < stream.size()) {
        const ssize_t n = send(fd, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

} // namespace

LoopbackServer::LoopbackServer()
    : listen_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (!listen_ || bind(listen_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_.get(), 16) != 0 ||
        getsockname(listen_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
}

LoopbackServer::Outcome LoopbackServer::Serve(const test::Bytes& stream,
                                              const std::function<bool()>& viewerClosed) {
    net::UniqueFd conn;
    const bool accepted = test::PumpUntil([&] {
        conn.reset(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        return static_cast<bool>(conn);
    });
    if (!accepted)
        return Outcome::NoConnection;

    std::size_t sent = 0;
    bool gone = false;
    test::PumpUntil([&] {
        gone = !SendSome(conn.get(), stream, sent);
        Drain(conn.get());
        return gone || sent == stream.size() || viewerClosed();
    });
    shutdown(conn.get(), SHUT_WR);
    return test::PumpUntil([&] {
        Drain(conn.get());
        return viewerClosed();
    })
               ? Outcome::Closed
               : Outcome::NoClose;
}

} // namespace corvex::viewer::fuzz
