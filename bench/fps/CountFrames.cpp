/*
 * Measures a viewer control's update rate against a local server. It configures and connects the
 * control, then waits up to 30 s for a first completed FramebufferUpdate and runs the warm-up. It
 * then snapshots the update count, the socket's byte count, the shown-frame count and the thread's
 * processor time, runs the measuring time and turns the differences into per-second rates. The
 * caller's runFor drives whatever event loop the control lives on, and the connect callbacks set
 * ended, which every later check reads.
 */
#include "fps/FrameRate.h"
#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"

#include <ctime>

namespace corvex::bench {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds FirstUpdatePatience{30000};
constexpr milliseconds Step{50};

// Processor time of the calling thread, which runs the viewer.
double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Example: tv_sec 2 and tv_nsec 500000000 give 2.5 seconds.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double PerSecond(std::uint64_t count, Clock::duration elapsed) {
    return static_cast<double>(count) / std::chrono::duration<double>(elapsed).count();
}

} // namespace

FrameRateRun CountFrames(viewer::TCorvexVNCViewer& control, int port, const RunSettings& settings,
                         const std::function<void(milliseconds)>& runFor,
                         const std::function<std::uint64_t()>& shown) {
    FrameRateRun run;
    bool ended = false;
    // The callbacks capture run and ended by reference, so they are cleared before the normal
    // return, when both locals die.
    control.OnConnectError = [&](viewer::TCorvexVNCViewer&, std::string text) {
        run.error = text;
        ended = true;
    };
    control.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { ended = true; };
    control.SetServer("127.0.0.1");
    control.SetPort(port);
    control.SetCodec(viewer::vncHextile);
    control.SetPixelFormat(viewer::VNCAuto);
    control.SetFrameUpdateDelay(settings.updateDelay);
    control.SetRequestFreames(true);
    control.Connect();

    // Polls in 50 ms steps, so a first update or a closed session ends the wait early.
    const auto patience = Clock::now() + FirstUpdatePatience;
    while (!ended && control.UpdatesCompleted() == 0 && Clock::now() < patience)
        runFor(Step);
    if (!ended && control.UpdatesCompleted() > 0)
        runFor(settings.warmUp);
    // A session that ended, or no update within the patience, returns without measuring; the text
    // of a connect error is kept.
    if (ended || control.UpdatesCompleted() == 0) {
        if (run.error.empty())
            run.error = ended ? "the server closed the session" : "no update arrived";
        control.Disconnect();
        return run;
    }

    const std::uint64_t updates = control.UpdatesCompleted();
    const auto wireBytes = static_cast<std::uint32_t>(control.Socket().ReadCount());
    const std::uint64_t frames = shown ? shown() : 0;
    const auto start = Clock::now();
    const double cpuAtStart = ThreadCpuSeconds();
    runFor(settings.measure);
    run.cpuSeconds = ThreadCpuSeconds() - cpuAtStart;
    const auto elapsed = Clock::now() - start;
    run.updates = static_cast<double>(control.UpdatesCompleted() - updates);
    // Example: 400 more updates over 8.0 s of elapsed time give 50 updates per second.
    run.updatesPerSecond = PerSecond(control.UpdatesCompleted() - updates, elapsed);
    // The socket's count is 32 bits wide: unsigned arithmetic survives one wrap.
    run.wireMegabytesPerSecond =
        PerSecond(static_cast<std::uint32_t>(control.Socket().ReadCount()) - wireBytes, elapsed) /
        1e6;
    if (shown)
        run.framesShownPerSecond = PerSecond(shown() - frames, elapsed);
    // A session that closes during the measure still reports its rates, but ok is false.
    run.ok = !ended;
    if (ended && run.error.empty())
        run.error = "the server closed the session";
    control.OnConnectError = nullptr;
    control.OnConnectClose = nullptr;
    control.Disconnect();
    return run;
}

} // namespace corvex::bench
