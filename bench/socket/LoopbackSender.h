#pragma once

#include "rfb/Loopback.h"
#include "socket/Receivers.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace corvex::bench {

// What the sender saw of one transfer.
struct SentTransfer {
    bool ok = false;
    std::string error;
    std::chrono::steady_clock::time_point start; // the client was accepted, sending began
};

// Listens on 127.0.0.1 and, on its own thread, sends a fixed number of bytes to the first
// client in 64 KiB blocking sends, then closes the connection. Through TLS the sending
// starts once the handshake is done, and the goodbye comes before the close.
class LoopbackSender {
public:
    explicit LoopbackSender(std::uint64_t bytes, Transport transport = Transport::Plain);
    ~LoopbackSender();
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    std::uint16_t Port() const { return port_; }
    // Waits for the transfer to end.
    SentTransfer Finish();

private:
    void Run(std::uint64_t bytes, Transport transport);

    std::uint16_t port_ = 0;
    support::UniqueFd listener_;
    SentTransfer sent_;
    std::thread thread_;
};

} // namespace corvex::bench
