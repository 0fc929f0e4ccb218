/*
 * Serves a fixed number of bytes to one loopback client as the sending side of a transfer
 * benchmark. The constructor starts listening and starts Run on a thread. Run accepts the first
 * client, optionally does a TLS handshake, records the start time, and sends 64 KiB blocks until
 * the count is done, saying goodbye first when TLS is used. Finish joins the thread and returns
 * what Run recorded in sent_.
 */
#include "socket/LoopbackSender.h"

#include "socket/TlsSenderSession.h"

#include <algorithm>
#include <optional>
#include <sys/socket.h>
#include <vector>

namespace corvex::bench {

namespace {
constexpr std::size_t Block = 64 * 1024;
constexpr support::Timeout AcceptPatience{30000};
} // namespace

LoopbackSender::LoopbackSender(std::uint64_t bytes, Transport transport)
    : listener_(support::ListenOnLoopback(port_)),
      thread_([this, bytes, transport] { Run(bytes, transport); }) {}

LoopbackSender::~LoopbackSender() {
    if (thread_.joinable())
        thread_.join();
}

SentTransfer LoopbackSender::Finish() {
    if (thread_.joinable())
        thread_.join();
    return sent_;
}

void LoopbackSender::Run(std::uint64_t bytes, Transport transport) {
    // Waits for a pending connection for at most AcceptPatience before giving up.
    if (!support::WaitReadable(listener_.get(), AcceptPatience)) {
        sent_.error = "no client connected";
        return;
    }
    const support::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) {
        sent_.error = "accept failed";
        return;
    }
    // A pattern rather than zeros, so nothing downstream can take a short cut.
    std::vector<std::uint8_t> block(Block);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 131 + 7);
    std::optional<TlsSenderSession> tls;
    if (transport == Transport::Tls) {
        tls.emplace(client.get());
        sent_.error = tls->Handshake();
        if (!sent_.error.empty())
            return;
    }
    // The start is taken after any TLS handshake, so the handshake is not part of the measured
    // time.
    sent_.start = std::chrono::steady_clock::now();
    while (bytes > 0) {
        // The last block is shorter: 100,000 bytes go out as 65,536 and then 34,464.
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Block));
        const bool sent = tls ? tls->SendAll(block.data(), size)
                              : support::SendAll(client.get(), block.data(), size);
        if (!sent) {
            sent_.error = "send failed";
            return;
        }
        bytes -= size;
    }
    // The goodbye is sent before the accepted socket is closed at the end of the scope.
    if (tls)
        tls->Bye();
    sent_.ok = true;
}

} // namespace corvex::bench
