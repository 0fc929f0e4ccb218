/*
 * Measures the plain socket baseline. It receives a LoopbackSender's bytes with blocking 64 KiB
 * recv calls, and times the run from the sender's start until recv reports the end. The run is ok
 * only if the sender succeeded and every byte arrived.
 */
#include "socket/LoopbackSender.h"
#include "socket/Receivers.h"

#include <sys/socket.h>
#include <vector>

namespace corvex::bench {

ReceiveRun ReceiveWithPlainRecv(std::uint64_t bytes) {
    ReceiveRun run;
    LoopbackSender sender(bytes);
    support::UniqueFd fd = support::ConnectToLoopback(sender.Port());
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        run.bytes += static_cast<std::uint64_t>(n);
    }
    const auto end = std::chrono::steady_clock::now();
    // Closes the receiving socket before Finish joins the sender's thread.
    fd = support::UniqueFd();
    const SentTransfer sent = sender.Finish();
    run.time = end - sent.start;
    run.ok = sent.ok && run.bytes == bytes;
    // A sender error takes precedence over a short count.
    run.error = !sent.ok ? sent.error : run.ok ? "" : "transfer cut short";
    return run;
}

} // namespace corvex::bench
