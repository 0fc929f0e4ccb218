#pragma once

#include "net/base/UniqueFd.h"
#include "wire/ByteWriter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvex::viewer::test {

using support::Bytes;
using support::PutBytes;
using support::PutText;
using support::PutU16;
using support::PutU32;
using support::PutU8;

// Runs the current thread's event loop until done() holds or the limit passes (a generous
// limit: a failure, never a measurement). Returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// The server side of one RFB session on a real loopback socket, driven from the test's own
// thread: every wait pumps the event loop, so the control under test keeps running.
class LoopbackPeer {
public:
    LoopbackPeer();

    int Port() const { return port_; }
    // Waits for the control's connection; what the control sent on an earlier one is
    // forgotten.
    bool Accept();
    bool Connected() const { return static_cast<bool>(conn_); }
    // Writes all bytes, pumping the loop while the connection is full. False once the
    // control has gone or stop() holds.
    bool Write(
        const Bytes& bytes, const std::function<bool()>& stop = [] { return false; });
    // Ends the sending side only: the control reads the end of the stream.
    void ShutdownSending();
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

    net::UniqueFd listen_;
    net::UniqueFd conn_;
    int port_ = 0;
    Bytes received_;
};

} // namespace corvex::viewer::test
