#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace corvex::viewer {
class TCorvexVNCViewer;
}

namespace corvex::bench {

struct RunSettings {
    std::chrono::milliseconds warmUp{2000}; // after the first completed update
    std::chrono::milliseconds measure{8000};
    std::uint16_t updateDelay = 20; // ms between update requests, the viewer window's own
};

// One measurement of a viewer connected to a server with a changing picture.
struct FrameRateRun {
    bool ok = false;
    std::string error;
    double updatesPerSecond = 0;     // FramebufferUpdates completed
    double framesShownPerSecond = 0; // window only: see CountFrames
    double wireMegabytesPerSecond = 0;
    double cpuSeconds = 0;      // processor time of the viewer's thread while counting
    double updates = 0;         // FramebufferUpdates completed while counting
    double paintsPerUpdate = 0; // window only: paint events per update over the whole session
};

// Configures the control as the viewer window does (Hextile, VNCAuto, update requests on the
// timer, every 20 ms unless the settings say otherwise), connects it to 127.0.0.1:port, waits for
// its first update, lets it warm up and counts over the measuring time. runFor drives the event
// loop for the given time; shown counts the frames shown so far (nullptr: nothing is shown).
FrameRateRun CountFrames(viewer::TCorvexVNCViewer& control, int port, const RunSettings& settings,
                         const std::function<void(std::chrono::milliseconds)>& runFor,
                         const std::function<std::uint64_t()>& shown);

// The viewer control with a headless host, driven by the network event loop alone, as
// corvex-probe runs it.
FrameRateRun MeasureHeadless(int port, const RunSettings& settings);

// The viewer window of the desktop program painting for real; needs a QApplication.
FrameRateRun MeasureWindow(int port, const RunSettings& settings);

} // namespace corvex::bench
