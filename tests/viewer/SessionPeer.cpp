/*
 * Plays the server side of a test session from the test's own thread. It opens a loopback listener
 * on a port the kernel picks, accepts one non-blocking connection, and spins the thread's
 * EventLoop during every wait so the viewer keeps working. Accept, Write and WaitReceived all wait
 * through PumpUntil, and Write collects incoming bytes as it goes. The Put helpers append
 * big-endian integers and raw bytes for building scripts.
 */
#include "SessionPeer.h"

#include "net/loop/EventLoop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::viewer::test {

namespace {

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto& loop = net::EventLoop::Current();
    while (!done()) {
        // Checks done() once more at the deadline, so a condition that became true during the last
        // loop step still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        loop.RunOnce(std::chrono::milliseconds(1));
    }
    return true;
}

LoopbackPeer::LoopbackPeer() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is zero, so bind takes any free port, and getsockname then reads back which
    // one.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("listen");
    port_ = ntohs(addr.sin_port);
    // Non-blocking, so accept4 in Accept returns at once when no connection is pending instead of
    // stalling the loop.
    SetNonBlocking(listen_);
}

LoopbackPeer::~LoopbackPeer() {
    if (conn_ >= 0)
        close(conn_);
    StopListening();
}

void LoopbackPeer::StopListening() {
    if (listen_ >= 0)
        close(listen_);
    listen_ = -1;
}

bool LoopbackPeer::Accept() {
    return PumpUntil([this] {
        if (conn_ < 0 && listen_ >= 0)
            conn_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        return conn_ >= 0;
    });
}

bool LoopbackPeer::Write(const Bytes& bytes) {
    std::size_t sent = 0;
    bool gone = false;
    PumpUntil([&] {
        while (conn_ >= 0 && sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
            // SIGPIPE.
            const ssize_t n = send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            // A full socket only pauses until the next pump. Any other failure, or a zero return,
            // marks the control as gone.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            gone = true;
            return true;
        }
        // Reading what the control sends in every round keeps its replies from backing up while
        // this side writes.
        Drain();
        return sent == bytes.size();
    });
    return !gone && sent == bytes.size();
}

void LoopbackPeer::Drain() {
    if (conn_ < 0)
        return;
    std::uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = recv(conn_, chunk, sizeof chunk, 0);
        // Stops alike on no data, end of stream or error.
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
    if (conn_ >= 0)
        close(conn_);
    conn_ = -1;
}

void LoopbackPeer::Reset() {
    if (conn_ < 0)
        return;
    // Linger on with a zero timeout makes close send a reset instead of an orderly shutdown.
    const linger hard{1, 0};
    setsockopt(conn_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
}

void PutU8(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutU16(Bytes& out, unsigned v) {
    // Each byte is cut to its low eight bits, so 0x1234 becomes 0x12, 0x34, and bits above 16 are
    // lost.
    PutU8(out, v >> 8);
    PutU8(out, v);
}

void PutU32(Bytes& out, std::uint32_t v) {
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

void PutBytes(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

void PutText(Bytes& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

} // namespace corvex::viewer::test
