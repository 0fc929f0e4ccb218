/*
 * Serves one prepared Stream to a single loopback RFB client on a thread that the constructor
 * starts. Serve waits up to 30 seconds for a connection and closes the listener after accepting.
 * Session then runs a fixed order: version and no-authentication handshake, ServerInit, waiting
 * for the client's SetEncodings, sending the stream's bytes, a half-close and a drain. The first
 * failing step writes outcome_.error and ends the thread. Finish joins the thread and returns
 * outcome_; the destructor sets stop_ before joining.
 */
#include "stream/StreamServer.h"

#include "stream/ByteWriter.h"
#include "stream/ClientMessages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace corvex::bench {

namespace {

constexpr Timeout Poll{100};
constexpr Timeout HandshakeTimeout{30000};
constexpr auto SessionLimit = std::chrono::minutes(5);
constexpr std::size_t SendChunk = 1 << 20;

} // namespace

StreamServer::StreamServer(const Stream& stream)
    : stream_(stream), listener_(ListenOnLoopback(port_)), thread_([this] { Serve(); }) {}

StreamServer::~StreamServer() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

// outcome_ is read only after the join, so the thread has stopped writing it.
ServedSession StreamServer::Finish() {
    if (thread_.joinable())
        thread_.join();
    return outcome_;
}

void StreamServer::Serve() {
    const auto deadline = std::chrono::steady_clock::now() + HandshakeTimeout;
    // Waiting in 100 ms steps lets Stopping() and the deadline be checked between waits.
    while (!WaitReadable(listener_.Get(), Poll)) {
        if (Stopping() || std::chrono::steady_clock::now() > deadline) {
            outcome_.error = "no client connected";
            return;
        }
    }
    UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    // Closing the listener here means at most one client is ever served.
    listener_ = UniqueFd();
    if (!client) {
        outcome_.error = "accept failed";
        return;
    }
    Session(client.Get());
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
    // The stream's timing starts only once the client has announced its encodings.
    outcome_.streamStart = std::chrono::steady_clock::now();
    if (!SendStream(fd)) {
        outcome_.error = "client stopped reading";
        return;
    }
    ::shutdown(fd, SHUT_WR);
    // After the half-close the client sees end of stream past the last byte; reading until its own
    // close, or until 30 seconds pass, ends the session.
    DrainUntilClosed(fd);
    outcome_.ok = true;
}

bool StreamServer::Handshake(int fd) {
    static constexpr char Version[] = "RFB 003.003\n";
    // The client's 12-byte version reply must begin "RFB 003."; any minor number passes.
    char answer[12];
    if (!SendAll(fd, Version, 12) || !ReceiveExactly(fd, answer, 12, HandshakeTimeout) ||
        std::memcmp(answer, "RFB 003.", 8) != 0)
        return false;
    // In version 3.3 the server names the security type as a U32, and 1 means none.
    const std::uint8_t noAuthentication[4] = {0, 0, 0, 1};
    // The client's one-byte ClientInit is read and its value is not used.
    std::uint8_t clientInit = 0;
    if (!SendAll(fd, noAuthentication, 4) || !ReceiveExactly(fd, &clientInit, 1, HandshakeTimeout))
        return false;
    std::vector<std::uint8_t> init;
    ByteWriter out(init);
    out.U16(static_cast<std::uint32_t>(stream_.width));
    out.U16(static_cast<std::uint32_t>(stream_.height));
    for (const std::uint8_t byte : stream_.format.ToWire())
        out.U8(byte);
    const std::size_t nameLength = std::strlen(DesktopName);
    out.U32(static_cast<std::uint32_t>(nameLength));
    init.insert(init.end(), DesktopName, DesktopName + nameLength);
    return SendAll(fd, init.data(), init.size());
}

bool StreamServer::AwaitEncodings(int fd) {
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
        if (::poll(&p, 1, static_cast<int>(Poll.count())) <= 0)
            continue;
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        if (p.revents & POLLIN) {
            const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
            if (n == 0)
                return false;
        }
        if (p.revents & POLLOUT) {
            // At most 1 MiB per send: a 2.5 MiB stream takes at least three sends.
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
    while (!Stopping() && std::chrono::steady_clock::now() < deadline) {
        if (!WaitReadable(fd, Poll))
            continue;
        const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
        // A recv of 0 is the client's close; EAGAIN and EINTR only go back to waiting.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

} // namespace corvex::bench
