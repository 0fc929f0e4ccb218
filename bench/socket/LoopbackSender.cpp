#include "socket/LoopbackSender.h"

#include <algorithm>
#include <sys/socket.h>
#include <vector>

namespace corvex::bench {

namespace {
constexpr std::size_t Block = 64 * 1024;
constexpr Timeout AcceptPatience{30000};
} // namespace

LoopbackSender::LoopbackSender(std::uint64_t bytes)
    : listener_(ListenOnLoopback(port_)), thread_([this, bytes] { Run(bytes); }) {}

LoopbackSender::~LoopbackSender() {
    if (thread_.joinable())
        thread_.join();
}

SentTransfer LoopbackSender::Finish() {
    if (thread_.joinable())
        thread_.join();
    return sent_;
}

void LoopbackSender::Run(std::uint64_t bytes) {
    if (!WaitReadable(listener_.Get(), AcceptPatience)) {
        sent_.error = "no client connected";
        return;
    }
    const UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) {
        sent_.error = "accept failed";
        return;
    }
    // A pattern rather than zeros, so nothing downstream can take a short cut.
    std::vector<std::uint8_t> block(Block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 131 + 7);
    sent_.start = std::chrono::steady_clock::now();
    while (bytes > 0) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Block));
        if (!SendAll(client.Get(), block.data(), size)) {
            sent_.error = "send failed";
            return;
        }
        bytes -= size;
    }
    sent_.ok = true;
}

} // namespace corvex::bench
