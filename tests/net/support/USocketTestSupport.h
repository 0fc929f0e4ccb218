#pragma once

// Helpers for the socket component tests: running the loop until something happened, an
// event recorder, and plain POSIX loopback peers.

#include "net/TUSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvex::net::test {

using namespace std::chrono_literals;

// Generous: only a broken component waits this long.
constexpr auto kPatience = 20s;

// Runs the thread's loop until done() holds or the patience runs out; returns done(). Waits
// for the loop's work and, when given, for peerFd to become readable.
inline bool RunUntil(const std::function<bool()>& done, int peerFd = -1) {
    auto& loop = EventLoop::Current();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd ready[] = {{loop.Fd(), POLLIN, 0}, {peerFd, POLLIN, 0}};
        ::poll(ready, peerFd >= 0 ? 2 : 1, 20);
        loop.RunPending();
    }
    return true;
}

// Runs everything already queued (posted messages and ready sockets) without waiting for
// more. Loopback traffic that is in flight is given a few passes to arrive.
inline void Settle() {
    auto& loop = EventLoop::Current();
    for (int pass = 0; pass < 5; ++pass) {
        while (loop.RunPending()) {
        }
        loop.RunOnce(5ms);
    }
}

inline const char* StateName(TSocketState state) {
    static const char* const names[] = {"wsInvalidState", "wsOpened",    "wsBound",
                                        "wsConnecting",   "wsConnected", "wsAccepting",
                                        "wsListening",    "wsClosed"};
    return state <= wsClosed ? names[state] : "?";
}

// Records the socket's events as text lines, e.g. "ChangeState wsClosed>wsOpened",
// "SessionConnected 0". OnDataAvailable is left to the test.
class EventLog {
public:
    void Attach(TCustomUSocket& socket) {
        socket.OnChangeState = [this](TCustomUSocket&, TSocketState from, TSocketState to) {
            Add(std::string("ChangeState ") + StateName(from) + ">" + StateName(to));
        };
        socket.OnSessionConnected = [this](TCustomUSocket&, std::uint16_t error) {
            Add("SessionConnected " + std::to_string(error));
        };
        socket.OnSessionClosed = [this](TCustomUSocket& sender, std::uint16_t error) {
            Add("SessionClosed " + std::to_string(error) + " in " + StateName(sender.State()));
        };
        socket.OnDnsLookupDone = [this](TCustomUSocket&, std::uint16_t error) {
            Add("DnsLookupDone " + std::to_string(error));
        };
        socket.OnDataSent = [this](TCustomUSocket&, std::uint16_t error) {
            Add("DataSent " + std::to_string(error));
        };
        socket.OnSessionAvailable = [this](TCustomUSocket&, std::uint16_t error) {
            Add("SessionAvailable " + std::to_string(error));
        };
    }
    void Add(const std::string& line) { lines.push_back(line); }
    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines)
            n += l == line;
        return n;
    }
    std::vector<std::string> lines;
};

inline sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline int LocalPortOf(int fd) {
    sockaddr_in6 address{}; // the port sits where it sits in an IPv4 record
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin6_port);
}

// One accepted connection on the peer side.
class RawConnection {
public:
    explicit RawConnection(int fd = -1) : fd_(fd) {}
    RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawConnection& operator=(RawConnection&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~RawConnection() { Close(); }

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool SendAll(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until n bytes arrived or the stream ended, running the loop meanwhile so the
    // component can keep sending.
    std::string Read(std::size_t n) {
        std::string data;
        bool ended = false;
        RunUntil(
            [&] {
                char chunk[65536];
                while (!ended && data.size() < n) {
                    const ssize_t got =
                        ::recv(fd_, chunk, std::min(sizeof chunk, n - data.size()), MSG_DONTWAIT);
                    if (got < 0) {
                        ended = errno != EAGAIN && errno != EWOULDBLOCK;
                        break;
                    }
                    ended = got == 0;
                    data.append(chunk, static_cast<std::size_t>(got));
                }
                return ended || data.size() >= n;
            },
            fd_);
        return data;
    }

    // Reads n bytes without touching the loop, for a reader on another thread.
    std::string ReadBlocking(std::size_t n) {
        std::string data;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (data.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char chunk[65536];
            const ssize_t got = ::recv(fd_, chunk, std::min(sizeof chunk, n - data.size()), 0);
            if (got <= 0)
                break;
            data.append(chunk, static_cast<std::size_t>(got));
        }
        return data;
    }

    // Closes with a reset instead of an orderly close.
    void Reset() {
        const linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close();
    }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A plain listening socket on 127.0.0.1 with a port of the system's choice.
class LoopbackListener {
public:
    // On 127.0.0.1, or on ::1 alone (no IPv4 client reaches it).
    enum class Family { Ipv4, Ipv6 };

    // receiveBuffer > 0 makes the accepted connections small readers.
    explicit LoopbackListener(int receiveBuffer = 0, Family family = Family::Ipv4) {
        fd_ = ::socket(family == Family::Ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (family == Family::Ipv6) {
            const int only = 1;
            ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_loopback;
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } else {
            const sockaddr_in address = Loopback(0);
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        ::listen(fd_, 16);
        port_ = LocalPortOf(fd_);
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

    // Waits for a connection, running the loop meanwhile.
    RawConnection Accept() {
        int accepted = -1;
        RunUntil([&] {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0)
                accepted = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            return accepted >= 0;
        });
        return RawConnection(accepted);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port that refuses connections: bound, never listening, for as long as it lives.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(0);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        port_ = LocalPortOf(fd_);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string PortText() const { return std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A socket connected to a fresh peer: Connect, run the loop until connected, accept.
struct ConnectedPair {
    explicit ConnectedPair(EventLog* log = nullptr, int peerReceiveBuffer = 0)
        : listener(peerReceiveBuffer) {
        if (log != nullptr)
            log->Attach(socket);
        socket.SetAddr("127.0.0.1");
        socket.SetPort(listener.PortText());
        socket.Connect();
        peer = listener.Accept();
        RunUntil([&] { return socket.State() == wsConnected; });
    }
    LoopbackListener listener;
    TUSocket socket;
    RawConnection peer;
};

} // namespace corvex::net::test
