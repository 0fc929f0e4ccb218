/*
 * Relays one loopback TCP connection on a background thread and records both directions. The
 * constructor binds a listener on a port the system picks and starts Run. Run waits for one
 * client, connects it to the target, and copies bytes both ways in Relay. A self-pipe wakes the
 * thread when the destructor stops it. mutex_ guards the recorded bytes and both flags, and ended_
 * tells WaitForEnd when Run is done.
 */
#include "wire/RecordingRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::support {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

// Loops over partial sends. MSG_NOSIGNAL makes a closed peer give an error instead of raising
// SIGPIPE.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

// Binding port 0 lets the system choose, and getsockname reads the port back. On any failure port_
// stays 0, no thread starts, and Listening is false.
RecordingRelay::RecordingRelay(int targetPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || pipe(stopPipe_) != 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, targetPort] { Run(targetPort); });
}

RecordingRelay::~RecordingRelay() {
    if (thread_.joinable()) {
        // A byte on the stop pipe wakes whichever poll the thread is blocked in, so join returns.
        const char stop = 0;
        (void)!write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : {listener_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            close(fd);
}

bool RecordingRelay::WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The relay accepts under the lock: a connection is either taken or still waiting here.
    pollfd waiting = {listener_, POLLIN, 0};
    // With nothing accepted and no client queued, there is nothing to wait for, so this returns
    // true at once.
    if (!accepted_ && poll(&waiting, 1, 0) == 0)
        return true;
    return ended_.wait_for(lock, limit, [this] { return finished_; });
}

std::vector<std::uint8_t> RecordingRelay::FromClient() const {
    const std::lock_guard lock(mutex_);
    return fromClient_;
}

std::vector<std::uint8_t> RecordingRelay::FromServer() const {
    const std::lock_guard lock(mutex_);
    return fromServer_;
}

void RecordingRelay::Run(int targetPort) {
    pollfd waiting[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // Waits for either a client or a stop. A stop or a poll error goes straight to marking the
    // relay finished.
    if (poll(waiting, 2, -1) > 0 && (waiting[0].revents & POLLIN) != 0) {
        std::unique_lock lock(mutex_);
        const int client = accept(listener_, nullptr, nullptr);
        accepted_ = client >= 0;
        // The lock is dropped before dialling the target, so callers reading the recorded bytes
        // are not held up by connect.
        lock.unlock();
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in target = Loopback(targetPort);
        if (client >= 0 && server >= 0 &&
            connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
            Relay(client, server);
        for (const int fd : {client, server})
            if (fd >= 0)
                close(fd);
    }
    const std::lock_guard lock(mutex_);
    // finished_ is set on every way out of Run, including a failed connect, so WaitForEnd never
    // waits on a relay that cannot run.
    finished_ = true;
    ended_.notify_all();
}

// Until both sides have closed (or the relay is stopped): what one side sends is kept and
// passed on; a side's close is passed on as a half-close.
void RecordingRelay::Relay(int client, int server) {
    bool clientOpen = true;
    bool serverOpen = true;
    while (clientOpen || serverOpen) {
        // A closed side is passed as fd -1, which poll ignores, so only open sides and the stop
        // pipe can wake it.
        pollfd fds[3] = {{clientOpen ? client : -1, POLLIN, 0},
                         {serverOpen ? server : -1, POLLIN, 0},
                         {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 || fds[2].revents != 0)
            return;
        for (const bool fromClient : {true, false}) {
            const pollfd& from = fds[fromClient ? 0 : 1];
            if (from.revents == 0)
                continue;
            std::uint8_t buffer[16384];
            const ssize_t got = recv(from.fd, buffer, sizeof buffer, 0);
            const int to = fromClient ? server : client;
            // A zero or failed recv means this side has closed. shutdown(SHUT_WR) passes the end
            // on, and the other direction keeps flowing.
            if (got <= 0) {
                shutdown(to, SHUT_WR);
                (fromClient ? clientOpen : serverOpen) = false;
                continue;
            }
            {
                // Bytes are recorded before they are forwarded, so they are kept even when the
                // send fails.
                const std::lock_guard lock(mutex_);
                auto& kept = fromClient ? fromClient_ : fromServer_;
                kept.insert(kept.end(), buffer, buffer + got);
            }
            if (!SendAll(to, buffer, static_cast<std::size_t>(got)))
                (fromClient ? clientOpen : serverOpen) = false;
        }
    }
}

bool HoldsText(std::span<const std::uint8_t> bytes, std::string_view text) {
    const auto equal = [](std::uint8_t byte, char c) {
        return byte == static_cast<std::uint8_t>(c);
    };
    // An empty text is rejected explicitly, because std::search would report it as found at the
    // start.
    return !text.empty() &&
           std::search(bytes.begin(), bytes.end(), text.begin(), text.end(), equal) != bytes.end();
}

} // namespace corvex::support
