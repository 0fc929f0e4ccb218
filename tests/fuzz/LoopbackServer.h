#pragma once

#include "rfb/LoopbackPeer.h"

#include <functional>

namespace corvex::viewer::fuzz {

// A listening socket on loopback that outlives the fuzz inputs: one viewer connection per
// input. Every wait runs the current thread's event loop, so the viewer keeps working.
class LoopbackServer {
public:
    int Port() const { return peer_.Port(); }

    enum class Outcome { Closed, NoConnection, NoClose };
    // Waits for the viewer's connection, sends the stream (what it reads back is dropped),
    // closes the sending side and waits until viewerClosed() holds. Sending stops early
    // once the viewer has closed.
    Outcome Serve(const test::Bytes& stream, const std::function<bool()>& viewerClosed);

private:
    test::LoopbackPeer peer_;
};

} // namespace corvex::viewer::fuzz
