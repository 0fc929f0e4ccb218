#pragma once

#include "rfb/Loopback.h"
#include "streams/Stream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace corvex::support {

// How a served session went.
struct ServedSession {
    bool ok = false;
    std::string error; // why it failed
    // When the server began sending the stream: right after the client announced its
    // encodings, the moment from which every receiver is timed.
    std::chrono::steady_clock::time_point streamStart;
};

// Serves one stream to one client on 127.0.0.1, on its own thread: the server side of an
// RFB 3.3 handshake without authentication that announces the stream's size and pixel format
// as its own, then, once the client has sent SetEncodings, the whole stream as fast as the
// client takes it, then the end of the connection. Whatever the client sends is read and
// dropped. The stream must outlive the server.
class StreamServer {
public:
    static constexpr const char* DesktopName = "corvex-bench";

    explicit StreamServer(const Stream& stream);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Waits for the session to end.
    ServedSession Finish();

private:
    void Serve();
    void Session(int fd);
    bool Handshake(int fd);
    bool AwaitEncodings(int fd);
    bool SendStream(int fd);
    void DrainUntilClosed(int fd);
    bool Stopping() const { return stop_.load(); }

    const Stream& stream_;
    std::uint16_t port_ = 0;
    UniqueFd listener_;
    std::atomic<bool> stop_{false};
    ServedSession outcome_;
    std::thread thread_;
};

} // namespace corvex::support
