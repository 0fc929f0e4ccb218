/*
 * Runs a one-shot RFB server on a background thread that starts in the constructor. Serve waits
 * for one connection, then Session runs the handshake, waits for SetEncodings, pushes the stream,
 * half-closes the connection and drains it. Each failing step writes its reason into outcome_,
 * which Finish returns after joining the thread. The destructor sets stop_, and every loop checks
 * stop_ so the thread returns early.
 */
#include "rfb/StreamServer.h"

#include "rfb/ClientMessages.h"
#include "rfb/ServerBytes.h"
#include "rfb/ServerLogOn.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace corvex::support {

namespace {

constexpr Timeout Poll{100};
constexpr Timeout HandshakeTimeout{30000};
constexpr auto SessionLimit = std::chrono::minutes(5);
constexpr std::size_t SendChunk = 1 << 20;

} // namespace

// thread_ is declared last, so stream_, port_, listener_, stop_ and outcome_ are all initialised
// before Serve starts running.
StreamServer::StreamServer(const Stream& stream)
    : stream_(stream), listener_(ListenOnLoopback(port_)), thread_([this] { Serve(); }) {}

StreamServer::~StreamServer() {
    // stop_ is set before the join so a thread still looping notices it within one poll interval
    // and returns.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

// Finish does not set stop_, so it waits until the session ends by itself or reaches one of its
// deadlines.
ServedSession StreamServer::Finish() {
    if (thread_.joinable())
        thread_.join();
    return outcome_;
}

void StreamServer::Serve() {
    // A client has 30 seconds to connect; the deadline is checked after each 100 ms wait.
    const auto deadline = std::chrono::steady_clock::now() + HandshakeTimeout;
    while (!WaitReadable(listener_.get(), Poll)) {
        if (Stopping() || std::chrono::steady_clock::now() > deadline) {
            outcome_.error = "no client connected";
            return;
        }
    }
    UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // The listener is closed once a client is accepted, so no second connection is taken.
    listener_ = UniqueFd();
    if (!client) {
        outcome_.error = "accept failed";
        return;
    }
    Session(client.get());
}

void StreamServer::Session(int fd) {
    if (!Handshake(fd)) {
        outcome_.error = "handshake failed";
        return;
    }
    if (!AwaitEncodings(fd)) {
        outcome_.error = "client sent no SetEncodings";
        return;
    }
    // This timestamp is taken after SetEncodings arrives and before the first stream byte is sent.
    outcome_.streamStart = std::chrono::steady_clock::now();
    if (!SendStream(fd)) {
        outcome_.error = "client stopped reading";
        return;
    }
    ::shutdown(fd, SHUT_WR);
    DrainUntilClosed(fd);
    // ok is set even when the drain stops at its deadline instead of at the client's close.
    outcome_.ok = true;
}

bool StreamServer::Handshake(int fd) {
    const ClientExchange client{
        [fd](void* data, std::size_t size) {
            return ReceiveExactly(fd, data, size, HandshakeTimeout);
        },
        [fd](const Bytes& bytes) { return SendAll(fd, bytes.data(), bytes.size()); }};
    return ServeLogOn(client) &&
           ServeInit(client, ServerInit(stream_.width, stream_.height, stream_.format.ToWire(),
                                        DesktopName));
}

bool StreamServer::AwaitEncodings(int fd) {
    // ClientMessages parses the client's bytes across recv boundaries; a parse failure ends the
    // wait as a failure.
    ClientMessages messages;
    std::uint8_t buffer[4096];
    while (!messages.EncodingsSeen()) {
        if (Stopping() || !WaitReadable(fd, HandshakeTimeout))
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || !messages.Feed(buffer, static_cast<std::size_t>(n)))
            return false;
    }
    return true;
}

bool StreamServer::SendStream(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + SessionLimit;
    std::uint8_t discard[65536];
    std::size_t sent = 0;
    while (sent < stream_.bytes.size()) {
        if (Stopping() || std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{fd, POLLIN | POLLOUT, 0};
        // A poll timeout or error goes back to the stop and deadline checks.
        if (::poll(&p, 1, static_cast<int>(Poll.count())) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        if (p.revents & POLLIN) {
            const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
            // recv returning 0 means the client closed; negative results from this recv are not
            // treated as fatal.
            if (n == 0)
                return false;
        }
        if (p.revents & POLLOUT) {
            // At most 1 MiB goes out per send. For example, a 2.5 MiB stream goes as 1, 1 and 0.5
            // MiB when each send takes everything, and a partial send just advances sent.
            const std::size_t size = std::min(SendChunk, stream_.bytes.size() - sent);
            const ssize_t n = ::send(fd, stream_.bytes.data() + sent, size, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
        }
    }
    return true;
}

void StreamServer::DrainUntilClosed(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + HandshakeTimeout;
    std::uint8_t discard[65536];
    // The drain is bounded by 30 seconds and returns on end of stream or on a hard receive error.
    while (!Stopping() && std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(fd, Poll))
            continue;
        const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

} // namespace corvex::support
