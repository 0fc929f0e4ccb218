/*
 * Runs CountFrames on a viewer control with a headless host, driving the calling thread's network
 * event loop; nothing is shown, so framesShownPerSecond stays 0.
 */
#include "fps/FrameRate.h"
#include "net/loop/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/HeadlessHost.h"

namespace corvex::bench {

FrameRateRun MeasureHeadless(int port, const RunSettings& settings) {
    net::EventLoop& loop = net::EventLoop::Current();
    viewer::HeadlessHost host;
    viewer::TCorvexVNCViewer control(host);
    // Keeps the host's client area the size of the server's frame.
    control.OnFrameSize = [&](viewer::TCorvexVNCViewer&, int width, int height) {
        host.clientWidth = width;
        host.clientHeight = height;
    };
    // RunOnce may return before its timeout, so it is called again with whatever time remains.
    const auto runFor = [&](std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        for (auto now = std::chrono::steady_clock::now(); now < end;
             now = std::chrono::steady_clock::now())
            loop.RunOnce(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
    };
    return CountFrames(control, port, settings, runFor, nullptr);
}

} // namespace corvex::bench
