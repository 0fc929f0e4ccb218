/*
 * Replays a recorded stream to a TCorvexVNCViewer through a local StreamServer and collects what
 * the viewer received. The viewer is set up as a viewer window sets it up, and the calling
 * thread's event loop runs until the session closes or five minutes pass. The close callback
 * copies the final frame and notes the end time, and the result pairs these with the server's own
 * report.
 */
#include "reception/ViewerReception.h"

#include "net/loop/EventLoop.h"
#include "rfb/StreamServer.h"
#include "streams/BitmapFrame.h"
#include "streams/ReaderReplay.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/HeadlessHost.h"

#include <stdexcept>

namespace corvex::bench {

namespace {

using viewer::TCorvexVNCViewer;

constexpr auto SessionLimit = std::chrono::minutes(5);

} // namespace

Reception ReceiveWithViewer(const support::Stream& stream) {
    Reception result;
    support::StreamServer server(stream);
    net::EventLoop& loop = net::EventLoop::Current();
    viewer::HeadlessHost host;
    TCorvexVNCViewer viewer(host);
    bool closed = false;
    std::chrono::steady_clock::time_point end;
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetCodec(support::ViewerCodec(stream.encoding));
    // 8-bit streams ask for VNC8Bit; any other depth leaves the format to VNCAuto.
    viewer.SetPixelFormat(stream.format.bitsPerPixel == 8 ? viewer::VNC8Bit : viewer::VNCAuto);
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    viewer.OnFrameSize = [&](TCorvexVNCViewer&, int width, int height) {
        host.clientWidth = width;
        host.clientHeight = height;
    };
    viewer.OnConnectError = [&](TCorvexVNCViewer&, std::string text) {
        result.error = text;
        closed = true;
    };
    // Raised before the control drops its frame buffer.
    viewer.OnConnectClose = [&](TCorvexVNCViewer& sender) {
        end = std::chrono::steady_clock::now();
        if (sender.Frame() != nullptr)
            result.frame = support::RgbFrameOf(*sender.Frame());
        closed = true;
    };
    viewer.Connect();
    const auto deadline = std::chrono::steady_clock::now() + SessionLimit;
    // Runs in 100 ms slices, so closed is checked often and the deadline is kept.
    while (!closed && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(std::chrono::milliseconds(100));
    if (!closed)
        viewer.Disconnect();
    const support::ServedSession served = server.Finish();
    result.time = end - served.streamStart;
    result.bytes = stream.bytes.size();
    // ok needs the server to have served the stream, the viewer to have closed and no connect
    // error. A server error is reported only when the viewer gave none.
    result.ok = served.ok && closed && result.error.empty();
    if (result.error.empty() && !served.ok)
        result.error = served.error;
    return result;
}

} // namespace corvex::bench
