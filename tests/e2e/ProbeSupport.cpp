/*
 * Helpers for the probe's end-to-end tests. ShowColouredWindow starts xlogo on a test server's
 * display and polls screen captures until the window has appeared and the screen holds still.
 * PrivateHome gives environment entries that point a program's home and configuration into the
 * test's folder. RunProbe runs corvex-probe to its end and returns its exit code with the text it
 * wrote to probe.log.
 */
#include "ProbeSupport.h"

#include "ScreenImage.h"

#include <chrono>
#include <thread>

namespace corvex::e2e {

std::unique_ptr<ChildProcess> ShowColouredWindow(const VncTestServer& server, const TempDir& dir,
                                                 const std::string& geometry,
                                                 const std::string& background,
                                                 const std::string& foreground) {
    const auto before = CaptureScreen(server.DisplayName(), dir.Path("before.xwd"));
    auto client = StartXClient(
        server, {"xlogo", "-geometry", geometry, "-bg", background, "-fg", foreground});
    std::optional<ScreenImage> last;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        auto now = CaptureScreen(server.DisplayName(), dir.Path("settle.xwd"));
        // Stops only when this capture differs from the one before xlogo started (the window is
        // up) and equals the previous poll's (nothing moves any more), so at least two polls are
        // needed; once 30 s pass the loop ends and the client is returned all the same.
        if (now && before && Compare(*now, *before).count != 0 && last &&
            Compare(*now, *last).count == 0)
            break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return client;
}

std::vector<std::string> PrivateHome(const TempDir& dir) {
    return {"HOME=" + dir.Path("home"), "XDG_CONFIG_HOME=" + dir.Path("config")};
}

ProbeRun RunProbe(const TempDir& dir, std::vector<std::string> args,
                  const std::vector<std::string>& env) {
    // The program's path becomes the first argument, so callers pass only the probe's own options.
    args.insert(args.begin(), std::string(CORVEX_BIN_DIR) + "/corvex-probe");
    ProbeRun run;
    run.exitCode = RunToEnd(args, std::chrono::seconds(120), env, dir.Path("probe.log"));
    // Read once the process has ended, so the log holds all it wrote.
    run.log = ReadFile(dir.Path("probe.log"));
    return run;
}

} // namespace corvex::e2e
