#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace corvex::bench {

// One receiver's run over one loopback transfer.
struct ReceiveRun {
    bool ok = false;
    std::string error;
    std::uint64_t bytes = 0;
    // From the moment the sender began sending to the moment the receiver saw the end.
    std::chrono::duration<double> time{0};
};

// What the bytes travel in: the stream as it is, or anonymous TLS started by the receiver as
// soon as it is connected.
enum class Transport { Plain, Tls };

// A TUSocket driven by the calling thread's event loop, whose OnDataAvailable handler calls
// Receive for 256 bytes at a time until it returns 0 or less.
ReceiveRun ReceiveWithUSocket(std::uint64_t bytes, Transport transport = Transport::Plain);

// A blocking recv loop with a 64 KiB buffer.
ReceiveRun ReceiveWithPlainRecv(std::uint64_t bytes);

} // namespace corvex::bench
