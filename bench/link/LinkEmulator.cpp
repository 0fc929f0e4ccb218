/*
 * Relays loopback TCP connections through an emulated link. An acceptor thread waits on the
 * listener and a stop pipe, connects each accepted client to the target port and hands both
 * sockets to a Connection, which starts one Pump thread per direction. Each Pump reads chunks,
 * stamps them with the release time its LinkSchedule gives, queues them and writes them on when
 * due, and it stops reading while the queue is full. One byte written to the stop pipe is never
 * read, so the pipe stays readable and ends the acceptor and every pump.
 */
#include "link/LinkEmulator.h"

#include "rfb/Loopback.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvex::bench {

namespace {

using Clock = LinkSchedule::Clock;

// Bytes the link holds beyond those in flight: the queue at its bottleneck.
constexpr std::size_t BottleneckQueue = 256 * 1024;

struct Chunk {
    Clock::time_point release;
    std::vector<std::uint8_t> bytes;
};

// Example: 100 Mbit/s with a 40 ms round trip is 12.5e6 bytes/s for 20 ms, or 250000 bytes, plus
// the 262144-byte bottleneck queue: 512144 bytes. With no cap the limit is a flat 64 MiB.
std::size_t QueueLimit(const LinkShape& shape) {
    if (shape.megabitsPerSecond <= 0)
        return 64 * 1024 * 1024;
    const double oneWay = std::chrono::duration<double>(shape.roundTrip).count() / 2;
    return static_cast<std::size_t>(shape.megabitsPerSecond * 1e6 / 8 * oneWay) + BottleneckQueue;
}

// Turns off Nagle's algorithm, so the kernel sends a small chunk when it is released rather than
// holding it back.
void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Clamps to zero once the time has passed; example: 1.25 s left gives 1 s and 250000000 ns.
timespec Until(Clock::time_point when) {
    const auto left = std::max(Clock::duration::zero(), when - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

// Carries one direction of a connection until either end closes or stop becomes readable.
void Pump(int from, int to, int stop, const LinkShape& shape,
          std::atomic<std::uint64_t>& delivered) {
    LinkSchedule schedule(shape);
    const std::size_t queueLimit = QueueLimit(shape);
    std::deque<Chunk> queue;
    std::size_t queued = 0;
    bool ended = false;
    // Chunks no larger than the bucket, so each waits for its own bytes alone.
    std::vector<std::uint8_t> buffer(std::clamp<std::size_t>(shape.burstBytes, 1, 64 * 1024));
    for (;;) {
        const auto now = Clock::now();
        // Releases every due chunk in order; SendAll blocks here while the receiver is slow.
        while (!queue.empty() && queue.front().release <= now) {
            const Chunk& chunk = queue.front();
            // Counted first, so that whoever has received the bytes also sees them counted.
            delivered += chunk.bytes.size();
            if (!support::SendAll(to, chunk.bytes.data(), chunk.bytes.size()))
                return;
            queued -= chunk.bytes.size();
            queue.pop_front();
        }
        // Once the source has closed and all held bytes are out, the end is passed on as a write
        // shutdown.
        if (ended && queue.empty()) {
            ::shutdown(to, SHUT_WR);
            return;
        }
        // The source is polled only while it is open and the held bytes are under the limit. A
        // full queue leaves data in the kernel, and TCP then slows the sender.
        pollfd fds[2] = {{stop, POLLIN, 0},
                         {from, static_cast<short>(!ended && queued < queueLimit ? POLLIN : 0), 0}};
        // With an empty queue ppoll waits with no timeout; otherwise it wakes at the next release.
        const timespec wait = queue.empty() ? timespec{} : Until(queue.front().release);
        if (::ppoll(fds, 2, queue.empty() ? nullptr : &wait, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero, or an error other than EINTR, marks the source closed; chunks still queued go out
        // before the shutdown.
        if (n <= 0) {
            ended = true;
            continue;
        }
        const auto size = static_cast<std::size_t>(n);
        queue.push_back({schedule.Release(Clock::now(), size),
                         std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n)});
        queued += size;
    }
}

} // namespace

// Both directions of one relayed connection, each on its own thread.
class LinkEmulator::Connection {
public:
    Connection(net::UniqueFd client, net::UniqueFd server, int stop, const LinkShape& shape,
               std::atomic<std::uint64_t>& toServer, std::atomic<std::uint64_t>& toClient)
        : client_(std::move(client)), server_(std::move(server)) {
        NoDelay(client_.get());
        NoDelay(server_.get());
        up_ = std::thread(Pump, client_.get(), server_.get(), stop, shape, std::ref(toServer));
        down_ = std::thread(Pump, server_.get(), client_.get(), stop, shape, std::ref(toClient));
    }
    // The pump threads use raw descriptors owned by client_ and server_, which close only after
    // this body has joined both threads.
    ~Connection() {
        // Wakes a thread blocked in a send to a peer that no longer reads.
        ::shutdown(client_.get(), SHUT_RDWR);
        ::shutdown(server_.get(), SHUT_RDWR);
        up_.join();
        down_.join();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    net::UniqueFd client_;
    net::UniqueFd server_;
    std::thread up_;
    std::thread down_;
};

// port_ is declared before listener_, so it is already initialized when ListenOnLoopback receives
// it.
LinkEmulator::LinkEmulator(std::uint16_t targetPort, const LinkShape& shape)
    : targetPort_(targetPort), shape_(shape), listener_(support::ListenOnLoopback(port_)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    stopRead_ = net::UniqueFd(fds[0]);
    stopWrite_ = net::UniqueFd(fds[1]);
    acceptor_ = std::thread([this] { Accept(); });
}

// The acceptor is joined first, so no connection is added while the list is cleared. Clearing
// destroys each Connection, which shuts its sockets and joins its pumps.
LinkEmulator::~LinkEmulator() {
    const char stop = 0;
    (void)!::write(stopWrite_.get(), &stop, 1);
    acceptor_.join();
    const std::lock_guard lock(connectionsLock_);
    connections_.clear();
}

void LinkEmulator::Accept() {
    for (;;) {
        pollfd fds[2] = {{stopRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;
        net::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client)
            continue;
        try {
            net::UniqueFd server = support::ConnectToLoopback(targetPort_);
            const std::lock_guard lock(connectionsLock_);
            connections_.push_back(std::make_unique<Connection>(std::move(client),
                                                                std::move(server), stopRead_.get(),
                                                                shape_, toServer_, toClient_));
        } catch (const std::exception&) {
            // The server is not there: the client sees its connection closed.
        }
    }
}

} // namespace corvex::bench
