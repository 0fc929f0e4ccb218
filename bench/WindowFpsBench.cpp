// Frames per second of the viewer window for a full-screen changing picture on a local Xvnc
// at 1920 x 1080, beside the rate at which the headless viewer control takes the same
// stream; the runs alternate and the medians are compared. With --rtt or --mbit both reach
// the server through the link emulator. Processor time of the viewer's thread is counted per
// frame.

#include "CommandLine.h"
#include "Measurement.h"
#include "fps/FrameRate.h"
#include "link/LinkEmulator.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvfbDisplay.h"
#include "xservers/XvncServer.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace corvex::bench;
using corvex::e2e::ChildProcess;
using corvex::e2e::XvfbDisplay;
using corvex::e2e::XvncServer;

namespace {

// The same size is used for the Xvnc desktop and for the local Xvfb that holds the window.
constexpr int Width = 1920;
constexpr int Height = 1080;
// Window frames shown divided by headless updates. For example, 40/s against 50/s gives 0.80,
// which meets the target.
constexpr double Target = 0.8; // the window's share of the headless rate

struct Options {
    int runs = 5;
    RunSettings settings;
    // A default link has no round trip and no rate cap, which main treats as unshaped.
    LinkShape link;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    RunSettings& settings = options.settings;
    ParseOptions(
        argc, argv,
        "[--runs N] [--seconds N] [--warm-up-seconds N] [--update-delay MS] [--rtt MS] "
        "[--mbit N]",
        {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
         {"--rtt",
          [&](const char* v) { options.link.roundTrip = std::chrono::milliseconds(std::atoi(v)); }},
         {"--mbit", [&](const char* v) { options.link.megabitsPerSecond = std::atof(v); }},
         {"--seconds",
          [&](const char* v) { settings.measure = std::chrono::seconds(AtLeastOne(v)); }},
         {"--warm-up-seconds",
          [&](const char* v) { settings.warmUp = std::chrono::seconds(AtLeastOne(v)); }},
         {"--update-delay", [&](const char* v) {
              // Between 1 and 1000 ms: a value of 5000 is capped to 1000.
              settings.updateDelay = static_cast<std::uint16_t>(std::min(AtLeastOne(v), 1000));
          }}});
    return options;
}

// Per-run rates kept as seconds per frame, so the median comes from Measurement.
void Record(Measurement& measurement, const FrameRateRun& run, double rate) {
    // Stores 1 / rate, so 50/s becomes 0.02 s. An ok run with rate 0 becomes the error "no
    // frames". Only the first error is kept.
    if (run.ok && rate > 0)
        measurement.seconds.push_back(1 / rate);
    else if (measurement.error.empty())
        measurement.error = run.ok ? "no frames" : run.error;
}

double MedianRate(const Measurement& measurement) {
    // Taking 1 / x reverses the order, so with an odd number of runs the inverse of the median
    // seconds is the median rate.
    const double seconds = measurement.MedianSeconds();
    return seconds > 0 ? 1 / seconds : 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of processor time per counted frame.
double CpuPerFrame(const FrameRateRun& run, double frames) {
    return frames > 0 ? run.cpuSeconds * 1000 / frames : 0;
}

// Estimates the number of frames shown from the rate: 45/s over a 10 s measurement gives 450.
double Counted(double rate, const RunSettings& settings) {
    return rate * std::chrono::duration<double>(settings.measure).count();
}

void PrintRow(const char* name, const Measurement& measurement) {
    std::printf("%-52s %7.1f /s  (median of %zu runs)%s%s\n", name, MedianRate(measurement),
                measurement.seconds.size(),
                measurement.error.empty() ? "" : "  failed: ", measurement.error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    if (!XvncServer::Available()) {
        std::fprintf(stderr, "Xvnc, vncpasswd and xwd are needed (scripts/setup.sh)\n");
        return 1;
    }
    XvncServer server(XvncServer::Options{Width, Height, 24, ""});
    XvfbDisplay local(Width, Height);
    if (!server.Running() || !local.Running()) {
        std::fprintf(stderr, "cannot start %s\n", server.Running() ? "Xvfb" : "Xvnc");
        return 1;
    }
    // Runs the changing-picture program on the server's display for the whole of main.
    const ChildProcess painter({CORVEX_CHANGING_PICTURE}, {"DISPLAY=" + server.DisplayName()});
    // The emulator is used only when a round trip or a rate cap was given; otherwise both runs
    // connect straight to the server's port.
    const bool shaped = options.link.roundTrip.count() > 0 || options.link.megabitsPerSecond > 0;
    const std::unique_ptr<LinkEmulator> link =
        shaped ? std::make_unique<LinkEmulator>(server.Port(), options.link) : nullptr;
    const int port = link ? link->Port() : server.Port();

    // These are set before QApplication is made, so Qt uses the xcb platform and opens the local
    // Xvfb rather than the server's display.
    setenv("DISPLAY", local.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // With a count of 1, Qt sees only the program name and none of the benchmark options. Qt holds
    // on to this count, so it must outlive the application object.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    Measurement headless;
    Measurement windowUpdates;
    Measurement windowShown;
    std::vector<double> headlessCpu;
    std::vector<double> windowCpu;
    // Each run does headless first, then the window, so the two alternate.
    for (int run = 0; run < options.runs; ++run) {
        const FrameRateRun alone = MeasureHeadless(port, options.settings);
        Record(headless, alone, alone.updatesPerSecond);
        const FrameRateRun shown = MeasureWindow(port, options.settings);
        Record(windowUpdates, shown, shown.updatesPerSecond);
        Record(windowShown, shown, shown.framesShownPerSecond);
        const double aloneCpu = CpuPerFrame(alone, alone.updates);
        // The window's CPU time is divided by the estimate from Counted, while the headless CPU
        // time uses its actual update count.
        const double shownCpu =
            CpuPerFrame(shown, Counted(shown.framesShownPerSecond, options.settings));
        headlessCpu.push_back(aloneCpu);
        windowCpu.push_back(shownCpu);
        std::printf("run %d: headless %.1f updates/s (%.1f MB/s, %.2f ms CPU each), window %.1f "
                    "updates/s (%.1f MB/s), %.1f frames shown/s (%.2f ms CPU each, %.2f paints per "
                    "update)%s%s\n",
                    run + 1, alone.updatesPerSecond, alone.wireMegabytesPerSecond, aloneCpu,
                    shown.updatesPerSecond, shown.wireMegabytesPerSecond,
                    shown.framesShownPerSecond, shownCpu, shown.paintsPerUpdate,
                    alone.error.empty() ? "" : " headless: ",
                    (alone.error + (shown.error.empty() ? "" : " window: " + shown.error)).c_str());
        std::fflush(stdout);
    }

    std::printf("\nFull-screen changing picture, Xvnc %dx%d, Hextile, update requests every %d ms, "
                "window on Xvfb %dx%d, %lld s per run, %d runs each, alternating\n",
                Width, Height, options.settings.updateDelay, Width, Height,
                static_cast<long long>(options.settings.measure.count() / 1000), options.runs);
    if (link)
        std::printf("through the link emulator: round trip %lld ms, %s Mbit/s\n",
                    static_cast<long long>(options.link.roundTrip.count() / 1000),
                    options.link.megabitsPerSecond > 0
                        ? std::to_string(options.link.megabitsPerSecond).c_str()
                        : "uncapped");
    PrintRow("headless control: updates completed", headless);
    PrintRow("viewer window: updates completed", windowUpdates);
    PrintRow("viewer window: frames shown", windowShown);
    std::printf("%-52s %7.2f ms (median)\n", "headless control: CPU per update",
                Median(headlessCpu));
    std::printf("%-52s %7.2f ms (median)\n", "viewer window: CPU per frame shown",
                Median(windowCpu));
    const double alone = MedianRate(headless);
    // Compares frames shown, not updates completed, against the headless median.
    const double ratio = alone > 0 ? MedianRate(windowShown) / alone : 0;
    std::printf("ratio window frames shown / headless updates: %.2f  (target >= %.2f: %s)\n", ratio,
                Target, ratio >= Target ? "met" : "MISSED");
    // The exit status depends on the headless and frames-shown errors only.
    return headless.error.empty() && windowShown.error.empty() ? 0 : 1;
}
