#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvex::viewer::test {

using Bytes = std::vector<std::uint8_t>;

// Runs the current thread's event loop until done() holds or the limit passes (a generous
// limit: a failure, never a measurement). Returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// The server side of one RFB session on a real loopback socket, driven from the test's own
// thread: every wait pumps the event loop, so the control under test keeps running.
class LoopbackPeer {
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return port_; }
    // Waits for the control's connection.
    bool Accept();
    bool Connected() const { return conn_ >= 0; }
    // Writes all bytes, pumping the loop while the connection is full. False once the
    // control has gone.
    bool Write(const Bytes& bytes);
    // What the control has sent so far.
    const Bytes& Received();
    // Waits until the control has sent at least n bytes.
    bool WaitReceived(std::size_t n);
    // Orderly close, or a reset (linger 0).
    void Close();
    void Reset();
    // Stops accepting: later connects are refused.
    void StopListening();

private:
    void Drain();

    int listen_ = -1;
    int conn_ = -1;
    int port_ = 0;
    Bytes received_;
};

// Big-endian wire helpers for building scripts.
void PutU8(Bytes& out, unsigned v);
void PutU16(Bytes& out, unsigned v);
void PutU32(Bytes& out, std::uint32_t v);
void PutBytes(Bytes& out, const Bytes& more);
void PutText(Bytes& out, const char* text);

} // namespace corvex::viewer::test
