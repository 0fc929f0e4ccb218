// This project's viewer program beside TigerVNC's xtigervncviewer, both on the same Xvnc with
// an animated desktop, each reaching it through the same emulated link, one at a time: the
// time from a colour flip on the server to the changed pixel on the viewer's X display, the
// frames shown per second of a small and of a large changing area, and the idle viewer's
// request bytes and processor time.

#include "CommandLine.h"
#include "link/LinkEmulator.h"
#include "side/DesktopScene.h"
#include "side/SceneColours.h"
#include "side/ShownDesktop.h"
#include "side/ViewerProcess.h"
#include "xservers/XvfbDisplay.h"
#include "xservers/XvncServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace corvex::bench;
using corvex::e2e::XvfbDisplay;
using corvex::e2e::XvncServer;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Width and Height are the Xvnc desktop size, and the areas below are placed on it. Taking the
// fields in the order x, y, width, height, LargeArea spans the full 1024 columns from row 200 down
// and is 768 - 200 = 568 rows tall.
constexpr int Width = 1024;
constexpr int Height = 768;
// Frames per second given to StartAnimation for the frame-rate runs, and printed in that table's
// heading.
constexpr int AnimationRate = 60;
constexpr Area SmallArea{200, 100, 96, 96};
constexpr Area LargeArea{0, 200, Width, Height - 200};
// Kept animating at 30/s for the whole latency table, so each flip is timed while other screen
// updates are flowing.
constexpr Area BackgroundAnimation{900, 100, 64, 64};
// Index 0 is corvex and index 1 is tigervnc. The tables print their columns in this order and
// divide index 0 by index 1 for the ratio. Each name is also passed to ViewerProcess.
const char* const Viewers[] = {"corvex", "tigervnc"};

// The defaults are 20 flips and 5 s per measurement. An empty only runs all three measurements.
struct Options {
    int flips = 20;
    int seconds = 5;
    std::string only;
};

// Counts go through AtLeastOne, but --only takes any string. A value other than latency, fps or
// idle matches none of main's tests, so nothing is measured.
Options ReadOptions(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, "[--flips N] [--seconds N] [--only latency|fps|idle]",
                 {{"--flips", [&](const char* v) { options.flips = AtLeastOne(v); }},
                  {"--seconds", [&](const char* v) { options.seconds = AtLeastOne(v); }},
                  {"--only", [&](const char* v) { options.only = v; }}});
    return options;
}

// The vector is taken by value, so sorting does not reorder the caller's data. With an even count
// this returns the upper middle value: {3, 1, 4, 2} sorts to 1 2 3 4, and index 4 / 2 = 2 gives 3.
// An empty input gives 0.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Checks the condition about once a millisecond until it holds (true) or the limit passes (false).
// A zero limit never checks it.
template <class Condition> bool WaitFor(Condition condition, milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
}

// One viewer connected through the link, its desktop found on the local display.
struct Session {
    // Members are built in declaration order, so the viewer process is started before ShownDesktop
    // is set up on the same local display.
    ViewerProcess process;
    ShownDesktop shown;
    bool ready = false;

    Session(const char* name, const XvfbDisplay& local, int port)
        : process(name, CORVEX_VIEWER_PROGRAM, local.Name(), port), shown(local.Name()) {
        // Allows up to 30 s for the viewer to be running and for its desktop to be found on the
        // local display. Callers skip a viewer whose session is not ready.
        ready = WaitFor([&] { return process.Running() && shown.Locate(); }, milliseconds(30000));
    }
};

// Milliseconds from each flip to the probe's new colour on the viewer's display.
std::vector<double> Latencies(DesktopScene& scene, Session& session, int flips) {
    std::vector<double> latencies;
    const Area probe = DesktopScene::Probe;
    for (int flip = 1; flip <= flips; ++flip) {
        // The wanted colour alternates with each flip: flip 1 wants ProbeColours[1], flip 2 wants
        // ProbeColours[0], and so on.
        const std::uint32_t wanted = ProbeColours[flip & 1];
        scene.FlipProbe(flip);
        // The clock starts after FlipProbe returns, so the time spent in the drawing call itself
        // is not counted.
        const auto start = Clock::now();
        const auto end = start + milliseconds(5000);
        // Polls the probe's centre pixel with no sleep. A flip not seen within 5 s adds no entry,
        // so the median covers only the flips that were seen.
        for (;;) {
            const std::optional<std::uint32_t> pixel =
                session.shown.Pixel(probe.x + probe.width / 2, probe.y + probe.height / 2);
            if (pixel && Near(*pixel, wanted)) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                break;
            }
            if (Clock::now() > end)
                break;
        }
        // This pause between flips lies outside any timing.
        std::this_thread::sleep_for(milliseconds(150));
    }
    return latencies;
}

// perSecond is counter changes per wall-clock second. cpuMillisecondsPerFrame is the viewer
// process's CPU time per change, or 0 when there were no changes.
struct FrameCount {
    double perSecond = 0;
    double cpuMillisecondsPerFrame = 0;
};

// Counter changes seen at the animated area's counter patch over the measuring time.
FrameCount CountShownFrames(DesktopScene& scene, Session& session, const Area& area, int seconds) {
    scene.StartAnimation(area, AnimationRate);
    // Waits 1.5 s after the animation starts before counting begins.
    std::this_thread::sleep_for(milliseconds(1500));
    const Area patch = DesktopScene::CounterPatch(area);
    // A last value of -1 means the first sample only sets the baseline and is never counted as a
    // frame.
    int last = -1;
    int frames = 0;
    const double cpuAtStart = session.process.CpuSeconds();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const std::optional<std::uint32_t> pixel =
            session.shown.Pixel(patch.x + patch.width / 2, patch.y + patch.height / 2);
        // A pixel that cannot be read is skipped, and the loop keeps polling until the end time.
        if (!pixel)
            continue;
        const int counter = CounterOf(*pixel);
        // Counts changes between successive samples, not counter steps. The samples 5, 5, 6, 8
        // give 2 frames, even though the counter moved by 3.
        frames += last >= 0 && counter != last;
        last = counter;
    }
    const double cpu = session.process.CpuSeconds() - cpuAtStart;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    scene.StopAnimation();
    // For example, 240 changes over 5.0 s give 48 frames per second, and 1.2 s of CPU time over
    // 240 frames gives 5 ms per frame.
    return {frames / elapsed, frames > 0 ? cpu * 1000 / frames : 0};
}

// A shape with 50 ms and 10 Mbit/s gives "RTT 50 ms, 10 Mbit/s". A rate of 0 adds nothing, and a
// fractional rate is truncated to an integer.
std::string LinkName(const LinkShape& shape) {
    const auto rtt = std::chrono::duration_cast<milliseconds>(shape.roundTrip).count();
    std::string name = "RTT " + std::to_string(rtt) + " ms";
    if (shape.megabitsPerSecond > 0)
        name += ", " + std::to_string(static_cast<int>(shape.megabitsPerSecond)) + " Mbit/s";
    return name;
}

void MeasureLatency(DesktopScene& scene, const XvncServer& server, const XvfbDisplay& local,
                    const Options& options) {
    std::printf("\nChange-to-screen latency, ms (median of %d flips; animated 64x64 area beside)\n",
                options.flips);
    std::printf("%-22s %12s %12s %8s\n", "link", "corvex", "tigervnc", "ratio");
    scene.StartAnimation(BackgroundAnimation, 30);
    // Each round trip gets its own emulator toward the server. Each Session lives for one pass of
    // the inner loop, so the two viewers' sessions never overlap.
    for (const int rtt : {0, 20, 50, 100}) {
        const LinkShape shape{milliseconds(rtt), 0, 16 * 1024};
        LinkEmulator link(static_cast<std::uint16_t>(server.Port()), shape);
        // A viewer that fails keeps a median of 0. The ratio is printed as 0 when tigervnc's
        // median is 0; for example, 12.0 against 16.0 prints 0.75.
        double medians[2] = {0, 0};
        for (int v = 0; v < 2; ++v) {
            Session session(Viewers[v], local, link.Port());
            if (!session.ready) {
                std::printf("%s did not show the desktop\n", Viewers[v]);
                continue;
            }
            // Waits one more second after the desktop is found before the first flip.
            std::this_thread::sleep_for(milliseconds(1000));
            medians[v] = Median(Latencies(scene, session, options.flips));
        }
        std::printf("%-22s %12.1f %12.1f %8.2f\n", LinkName(shape).c_str(), medians[0], medians[1],
                    medians[1] > 0 ? medians[0] / medians[1] : 0);
        std::fflush(stdout);
    }
    scene.StopAnimation();
}

void MeasureFrameRates(DesktopScene& scene, const XvncServer& server, const XvfbDisplay& local,
                       const Options& options) {
    std::printf("\nFrames shown per second (animation at %d/s, %d s each) and viewer CPU ms per "
                "frame shown\n",
                AnimationRate, options.seconds);
    std::printf("%-22s %-6s %10s %10s %8s | %10s %10s\n", "link", "area", "corvex", "tigervnc",
                "ratio", "corvex ms", "tiger ms");
    std::vector<LinkShape> links;
    // Builds six links: four round trips with no rate cap, then 50 ms at 100 and at 10 Mbit/s.
    for (const int rtt : {0, 20, 50, 100})
        links.push_back({milliseconds(rtt), 0, 16 * 1024});
    for (const double mbit : {100.0, 10.0})
        links.push_back({milliseconds(50), mbit, 16 * 1024});
    for (const LinkShape& shape : links) {
        LinkEmulator link(static_cast<std::uint16_t>(server.Port()), shape);
        // Indexed as [viewer][area]. The default member values leave a viewer that fails at 0 in
        // both rows.
        FrameCount counts[2][2];
        for (int v = 0; v < 2; ++v) {
            Session session(Viewers[v], local, link.Port());
            if (!session.ready) {
                std::printf("%s did not show the desktop\n", Viewers[v]);
                continue;
            }
            // Both areas are measured in one session. Each CountShownFrames call starts and stops
            // its own animation.
            counts[v][0] = CountShownFrames(scene, session, SmallArea, options.seconds);
            counts[v][1] = CountShownFrames(scene, session, LargeArea, options.seconds);
        }
        // Prints one row per area: the frame rates, the corvex/tigervnc ratio (0 when tigervnc
        // showed none), then CPU milliseconds per frame.
        for (int a = 0; a < 2; ++a)
            std::printf("%-22s %-6s %10.1f %10.1f %8.2f | %10.2f %10.2f\n", LinkName(shape).c_str(),
                        a == 0 ? "small" : "large", counts[0][a].perSecond, counts[1][a].perSecond,
                        counts[1][a].perSecond > 0 ? counts[0][a].perSecond / counts[1][a].perSecond
                                                   : 0,
                        counts[0][a].cpuMillisecondsPerFrame, counts[1][a].cpuMillisecondsPerFrame);
        std::fflush(stdout);
    }
}

void MeasureIdle(const XvncServer& server, const XvfbDisplay& local, const Options& options) {
    // The idle window is twice --seconds, which is 10 s by default.
    const int seconds = 2 * options.seconds;
    std::printf("\nIdle desktop, %d s: bytes per second to the server and viewer CPU\n", seconds);
    std::printf("%-10s %14s %14s\n", "viewer", "request B/s", "CPU ms/s");
    const LinkShape shape{milliseconds(50), 0, 16 * 1024};
    for (const char* name : Viewers) {
        // Each viewer gets a fresh emulator, so its byte counter sees only that viewer's session.
        LinkEmulator link(static_cast<std::uint16_t>(server.Port()), shape);
        Session session(name, local, link.Port());
        if (!session.ready) {
            std::printf("%s did not show the desktop\n", name);
            continue;
        }
        // The 2 s wait keeps the connection start-up traffic out of the counts.
        std::this_thread::sleep_for(milliseconds(2000));
        const std::uint64_t bytes = link.BytesToServer();
        const double cpu = session.process.CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        // The rates are differences over the window. For example, 1200 bytes over 10 s print 120
        // B/s, and 0.05 s of CPU time prints 5 ms/s.
        std::printf("%-10s %14.1f %14.2f\n", name,
                    static_cast<double>(link.BytesToServer() - bytes) / seconds,
                    (session.process.CpuSeconds() - cpu) * 1000 / seconds);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    // Needs both Xvnc and the tigervnc viewer program before anything is started.
    if (!XvncServer::Available() || !corvex::e2e::IsInstalled("xtigervncviewer")) {
        std::fprintf(stderr, "Xvnc and xtigervncviewer are needed (scripts/setup.sh)\n");
        return 1;
    }
    XvncServer server(XvncServer::Options{Width, Height, 24, ""});
    // The viewers show their windows on this local Xvfb, which is larger than the 1024 x 768
    // remote desktop.
    XvfbDisplay local(1280, 1024);
    if (!server.Running() || !local.Running()) {
        // Names Xvfb when the server is running; otherwise the failure is Xvnc's.
        std::fprintf(stderr, "cannot start %s\n", server.Running() ? "Xvfb" : "Xvnc");
        return 1;
    }
    // The scene draws the probe and the animations on the server's display, so it must open before
    // any measurement.
    DesktopScene scene(server.DisplayName());
    if (!scene.Open()) {
        std::fprintf(stderr, "cannot draw on the server's display\n");
        return 1;
    }
    std::printf("Xvnc %dx%d, viewers on Xvfb 1280x1024, each with its default settings, one at a "
                "time through the link emulator\n",
                Width, Height);
    // The measurements run in a fixed order: latency, then frame rates, then idle.
    if (options.only.empty() || options.only == "latency")
        MeasureLatency(scene, server, local, options);
    if (options.only.empty() || options.only == "fps")
        MeasureFrameRates(scene, server, local, options);
    if (options.only.empty() || options.only == "idle")
        MeasureIdle(server, local, options);
    return 0;
}
