#pragma once

// Shared by the event loop, binding and provider tests: a message target that records what
// it receives, waiting on the loop, and raw POSIX peers on loopback.

#include "net/base/UniqueFd.h"
#include "net/binding/SocketBinding.h"
#include "net/loop/EventLoop.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace corvex::net::posixtest {

// The message a lookup's completion is posted with, the size of the caller's result buffer
// and the byte it is filled with first, to see what a lookup wrote.
constexpr std::uint32_t kLookupMsg = 0x402;
constexpr int kBufferSize = 1025;
constexpr unsigned char kUntouched = 0xAB;

using namespace std::chrono_literals;

// Generous: the machine is small and shared.
constexpr auto kPatience = 30s;

// Runs the calling thread's loop until done() holds; false if it never does.
inline bool RunUntil(const std::function<bool()>& done) {
    EventLoop& loop = EventLoop::Current();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        loop.RunOnce(100ms);
    }
    return true;
}

// Runs what is ready until nothing more is, a few quiet passes in a row.
inline void Settle() {
    EventLoop& loop = EventLoop::Current();
    for (int quiet = 0; quiet < 3;) {
        quiet = loop.RunOnce(10ms) ? 0 : quiet + 1;
    }
}

struct Notification {
    TSocket socket;
    int events;
    int error;
    bool operator==(const Notification&) const = default;
};

// A message target on the current loop that keeps the socket notifications it receives.
class Recorder {
public:
    static constexpr std::uint32_t kSocketMsg = 0x401;

    Recorder()
        : target_(EventLoop::Current().CreateTarget([this](Message& message) {
              messages.push_back(message);
              if (onMessage) {
                  onMessage(message);
              }
          })) {}
    ~Recorder() { EventLoop::Current().DestroyTarget(target_); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    TWindow Target() const { return target_; }

    std::vector<Notification> For(TSocket socket) const {
        std::vector<Notification> found;
        for (const Message& message : messages) {
            if (message.msg == kSocketMsg && static_cast<TSocket>(message.wParam) == socket) {
                found.push_back({socket, static_cast<int>(message.lParam & 0xFFFF),
                                 static_cast<int>((message.lParam >> 16) & 0xFFFF)});
            }
        }
        return found;
    }
    int Count(TSocket socket, int event) const {
        int count = 0;
        for (const Notification& n : For(socket)) {
            count += (n.events & event) != 0 ? 1 : 0;
        }
        return count;
    }
    bool Has(TSocket socket, int event) const { return Count(socket, event) > 0; }

    std::vector<Message> messages;
    std::function<void(Message&)> onMessage;

private:
    TargetId target_;
};

// A plain loopback socket address in the provider's layout.
inline SockAddrIn Loopback(std::uint16_t port) {
    SockAddrIn address;
    address.sin_port = ::htons(port);
    address.sin_addr.s_addr_ = ::htonl(INADDR_LOOPBACK);
    return address;
}

inline const SockAddr* AsSockAddr(const SockAddrIn& address) {
    return reinterpret_cast<const SockAddr*>(&address);
}

// An owned raw POSIX descriptor: the peer side of the tests, outside the provider.
class RawFd : public UniqueFd {
public:
    using UniqueFd::UniqueFd;
    void Close() { reset(); }
    // Closes with a reset instead of an orderly end.
    void Reset() {
        const linger abortive{1, 0};
        ::setsockopt(get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        Close();
    }
    void Write(const std::string& bytes) const {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t sent = ::send(get(), bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent < 0 && errno == ENOTSOCK) {
                sent = ::write(get(), bytes.data() + at, bytes.size() - at);
            }
            if (sent <= 0) {
                return;
            }
            at += static_cast<std::size_t>(sent);
        }
    }
};

// A raw loopback listener on a free port.
class RawListener {
public:
    explicit RawListener(int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) {
            ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_.get(), 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ::ntohs(address.sin_port);
    }
    std::uint16_t Port() const { return port_; }
    // Blocks until a client connects.
    RawFd Accept() const { return RawFd(::accept(fd_.get(), nullptr, nullptr)); }

private:
    RawFd fd_;
    std::uint16_t port_ = 0;
};

// A raw client connected to 127.0.0.1:port (blocking connect).
inline RawFd RawConnect(std::uint16_t port) {
    RawFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(port);
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

// A port nobody listens on (bound for a moment, then released).
inline std::uint16_t UnusedPort() {
    RawFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ::ntohs(address.sin_port);
}

// Uses the POSIX provider for the test's duration and releases it afterwards.
struct PosixLibrary {
    PosixLibrary() { SetSocketLibraryLoader({}); }
    ~PosixLibrary() { UnloadSocketLibrary(); }
    PosixLibrary(const PosixLibrary&) = delete;
    PosixLibrary& operator=(const PosixLibrary&) = delete;
};

} // namespace corvex::net::posixtest
