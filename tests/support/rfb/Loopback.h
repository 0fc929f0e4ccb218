#pragma once

#include "net/base/UniqueFd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace corvex::support {

using net::UniqueFd;

using Timeout = std::chrono::milliseconds;

// Which loopback address a listener is bound to: 127.0.0.1, or ::1 alone (no IPv4 client
// reaches it).
enum class LoopbackFamily { Ipv4, Ipv6 };

// A TCP listener on a loopback address with room for this many connections waiting to be
// accepted; throws on failure. A port of 0 is chosen by the system (and set); another is
// taken again at once after an earlier listener on it has gone.
UniqueFd ListenOnLoopback(std::uint16_t& port, int backlog = 16,
                          LoopbackFamily family = LoopbackFamily::Ipv4);
// A blocking connection to 127.0.0.1:port; throws on failure.
UniqueFd ConnectToLoopback(std::uint16_t port);
// Waits until fd is readable or the timeout passes.
bool WaitReadable(int fd, Timeout timeout);
// Blocking exchanges on a connected socket, each bounded by a timeout; false on failure,
// end of stream or time-out.
bool SendAll(int fd, const void* data, std::size_t size);
bool ReceiveExactly(int fd, void* data, std::size_t size, Timeout timeout);

} // namespace corvex::support
