/*
 * Drives the server end of a loopback RFB session without blocking the test thread. Both sockets
 * are non-blocking, and every wait goes through PumpUntil, which turns the current event loop in 1
 * ms steps so the control under test keeps running. Drain gathers the control's bytes into
 * received_.
 */
#include "rfb/LoopbackPeer.h"

#include "net/loop/EventLoop.h"
#include "rfb/Loopback.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::viewer::test {

namespace {

void SetNonBlocking(int fd) {
    // Accept calls accept4 on every pump, so that call must return at once when no connection is
    // waiting.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto& loop = net::EventLoop::Current();
    while (!done()) {
        // done() is asked once more after the deadline, so a condition met during the last step
        // still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        loop.RunOnce(std::chrono::milliseconds(1));
    }
    return true;
}

LoopbackPeer::LoopbackPeer() {
    std::uint16_t port = 0;
    listen_ = support::ListenOnLoopback(port);
    port_ = port;
    SetNonBlocking(listen_.get());
}

void LoopbackPeer::StopListening() {
    listen_.reset();
}

bool LoopbackPeer::Accept() {
    return PumpUntil([this] {
        if (!conn_ && listen_) {
            conn_.reset(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            // Cleared on each attempt until a connection arrives, so nothing from an earlier
            // connection remains.
            received_.clear();
        }
        return static_cast<bool>(conn_);
    });
}

bool LoopbackPeer::Write(const Bytes& bytes, const std::function<bool()>& stop) {
    std::size_t sent = 0;
    bool gone = false;
    PumpUntil([&] {
        while (conn_ && sent < bytes.size()) {
            const ssize_t n =
                send(conn_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            // A zero send or any other error stops pumping and marks the write failed.
            gone = true;
            return true;
        }
        // Reading what the control sends while writing keeps both sides from stalling with full
        // buffers.
        Drain();
        return sent == bytes.size() || stop();
    });
    return !gone && sent == bytes.size();
}

void LoopbackPeer::ShutdownSending() {
    if (conn_)
        shutdown(conn_.get(), SHUT_WR);
}

void LoopbackPeer::Drain() {
    if (!conn_)
        return;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = recv(conn_.get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            return;
        received_.insert(received_.end(), chunk, chunk + n);
    }
}

const Bytes& LoopbackPeer::Received() {
    Drain();
    return received_;
}

bool LoopbackPeer::WaitReceived(std::size_t n) {
    return PumpUntil([&] { return Received().size() >= n; });
}

void LoopbackPeer::Close() {
    conn_.reset();
}

void LoopbackPeer::Reset() {
    if (!conn_)
        return;
    // Linger on with a time of 0 makes the close send a reset instead of an orderly end.
    const linger hard{1, 0};
    setsockopt(conn_.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
}

} // namespace corvex::viewer::test
