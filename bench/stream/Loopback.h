#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace corvex::bench {

// An owned file descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    int Release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

using Timeout = std::chrono::milliseconds;

// A TCP listener on 127.0.0.1 with a port chosen by the system; throws on failure.
UniqueFd ListenOnLoopback(std::uint16_t& port);
// A blocking connection to 127.0.0.1:port; throws on failure.
UniqueFd ConnectToLoopback(std::uint16_t port);
// Waits until fd is readable or the timeout passes.
bool WaitReadable(int fd, Timeout timeout);
// Blocking exchanges on a connected socket, each bounded by a timeout; false on failure,
// end of stream or time-out.
bool SendAll(int fd, const void* data, std::size_t size);
bool ReceiveExactly(int fd, void* data, std::size_t size, Timeout timeout);

} // namespace corvex::bench
