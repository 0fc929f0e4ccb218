/*
 * Plays one fuzz input to a viewer over loopback: it accepts, writes, half-closes, then pumps
 * events until the viewer closes.
 */
#include "LoopbackServer.h"

namespace corvex::viewer::fuzz {

LoopbackServer::Outcome LoopbackServer::Serve(const test::Bytes& stream,
                                              const std::function<bool()>& viewerClosed) {
    if (!peer_.Accept())
        return Outcome::NoConnection;
    peer_.Write(stream, viewerClosed);
    // After the write, the viewer sees the end of the stream, so it cannot wait forever for more
    // bytes.
    peer_.ShutdownSending();
    const bool closed = test::PumpUntil([&] {
        peer_.Received();
        return viewerClosed();
    });
    peer_.Close();
    return closed ? Outcome::Closed : Outcome::NoClose;
}

} // namespace corvex::viewer::fuzz
