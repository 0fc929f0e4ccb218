#include "XClientRuns.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace corvex::e2e {

using namespace std::chrono_literals;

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
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    const std::string output = dir.Path("output.txt");
    if (RunToEnd(argv, 30s, {}, output) != 0) {
        return std::nullopt;
    }
    return ReadFile(output);
}

std::vector<unsigned long> WindowsMatching(const std::string& display, const std::string& pattern,
                                           const TempDir& dir) {
    std::istringstream list(
        RunOn(display, {"xdotool", "search", "--onlyvisible", "--name", pattern}, dir)
            .value_or(""));
    std::vector<unsigned long> windows;
    for (unsigned long id = 0; list >> id;) {
        windows.push_back(id);
    }
    return windows;
}

} // namespace corvex::e2e
