/*
 * Helpers for end-to-end tests that drive X programs on a display. They poll until something
 * outside the process is ready, run a client to its end and read its output, and list windows by
 * name through xdotool. They also start the desktop viewer with its settings, leak suppressions
 * and log kept in a temporary folder.
 */
#include "XClientRuns.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvex::e2e {

using namespace std::chrono_literals;

// Polls every 100 ms for 60 seconds, then checks once more, so a condition met during the last
// sleep still counts.
bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

std::optional<std::string> RunOn(const std::string& display, std::vector<std::string> argv,
                                 const TempDir& dir) {
    // Prefixed with env so that DISPLAY is set for the child only.
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    const std::string output = dir.Path("output.txt");
    // Any exit status but 0 gives nothing; the output file is read only after success.
    if (RunToEnd(argv, 30s, {}, output) != 0) {
        return std::nullopt;
    }
    return ReadFile(output);
}

std::vector<unsigned long> WindowsMatching(const std::string& display, const std::string& pattern,
                                           const TempDir& dir) {
    // A failed run reads as empty text, which yields no windows.
    std::istringstream list(
        RunOn(display, {"xdotool", "search", "--onlyvisible", "--name", pattern}, dir)
            .value_or(""));
    std::vector<unsigned long> windows;
    // Reads whitespace-separated ids until the first token that is not a number.
    for (unsigned long id = 0; list >> id;) {
        windows.push_back(id);
    }
    return windows;
}

std::unique_ptr<ChildProcess> StartViewer(const std::string& display, const TempDir& dir,
                                          const std::vector<std::string>& arguments) {
    // The D-Bus library Qt loads keeps a buffer to the end; the program's own memory is
    // checked for leaks when it ends.
    const std::string suppressions = dir.Path("lsan.supp");
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    // env -u drops any inherited QT_QPA_PLATFORM so that it cannot override the display given by
    // DISPLAY.
    std::vector<std::string> argv{"env",
                                  "-u",
                                  "QT_QPA_PLATFORM",
                                  "DISPLAY=" + display,
                                  "XDG_CONFIG_HOME=" + dir.Path("config"),
                                  "LSAN_OPTIONS=suppressions=" + suppressions,
                                  std::string(CORVEX_BIN_DIR) + "/corvex-viewer"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, dir.Path("viewer.log"));
}

} // namespace corvex::e2e
