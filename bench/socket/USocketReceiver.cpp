/*
 * Times one loopback transfer received through net::TUSocket on the current thread's EventLoop. A
 * LoopbackSender serves the given number of bytes, plain or over TLS. The socket's callbacks count
 * the bytes read and record when and how the session closed. The function turns the loop in 100 ms
 * steps until that close or a five-minute limit, then takes the sender's result and judges the
 * run.
 */
#include "net/TUSocket.h"
#include "net/loop/EventLoop.h"
#include "socket/LoopbackSender.h"
#include "socket/Receivers.h"

namespace corvex::bench {

namespace {
constexpr int ReadSize = 256;
constexpr auto SessionLimit = std::chrono::minutes(5);
} // namespace

ReceiveRun ReceiveWithUSocket(std::uint64_t bytes, Transport transport) {
    ReceiveRun run;
    LoopbackSender sender(bytes, transport);
    net::EventLoop& loop = net::EventLoop::Current();
    net::TUSocket socket;
    bool closed = false;
    std::chrono::steady_clock::time_point end;
    socket.OnDataAvailable = [&](net::TCustomUSocket& sender, std::uint16_t) {
        char buffer[ReadSize];
        for (;;) {
            // Reads until Receive returns zero or less, so each callback takes everything
            // available, 256 bytes at a time.
            const int n = sender.Receive(buffer, ReadSize);
            if (n <= 0)
                break;
            run.bytes += static_cast<std::uint64_t>(n);
        }
    };
    socket.OnSessionClosed = [&](net::TCustomUSocket&, std::uint16_t error) {
        end = std::chrono::steady_clock::now();
        if (error != 0)
            run.error = "session closed with error " + std::to_string(error);
        closed = true;
    };
    if (transport == Transport::Tls) {
        socket.OnSessionConnected = [](net::TCustomUSocket& sender, std::uint16_t error) {
            if (error == 0)
                static_cast<net::TUSocket&>(sender).StartTls(net::TlsClientSettings{true, {}, {}});
        };
        socket.OnTlsHandshakeDone = [&](net::TCustomUSocket&, std::uint16_t error,
                                        const std::string& reason) {
            if (error != 0)
                run.error = "TLS handshake: " + reason;
        };
    }
    socket.SetAddr("127.0.0.1");
    socket.SetPort(std::to_string(sender.Port()));
    socket.SetProto("tcp");
    socket.Connect();
    const auto deadline = std::chrono::steady_clock::now() + SessionLimit;
    while (!closed && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(std::chrono::milliseconds(100));
    socket.Close();
    const SentTransfer sent = sender.Finish();
    run.time = end - sent.start;
    // Success needs every byte: for example, 1,000 requested and 900 counted after a clean close
    // gives "transfer cut short". A sender failure's text replaces any error set by the callbacks,
    // and a missing close comes next.
    run.ok = sent.ok && closed && run.error.empty() && run.bytes == bytes;
    if (!sent.ok)
        run.error = sent.error;
    else if (!closed)
        run.error = "no close within the time limit";
    else if (run.error.empty() && !run.ok)
        run.error = "transfer cut short";
    return run;
}

} // namespace corvex::bench
