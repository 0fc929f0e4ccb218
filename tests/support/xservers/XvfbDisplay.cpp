/*
 * Starts a bare Xvfb on a display between 900 and 999 that no lock file or socket already claims,
 * with its log in a private folder. The constructor walks display numbers from a point chosen by
 * the process id and calls Start on each free one until one answers. Running stays false if all
 * 100 attempts fail.
 */
#include "xservers/XvfbDisplay.h"

#include "xservers/XvncServer.h"

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace corvex::e2e {

namespace {

constexpr int FirstDisplay = 900;
constexpr int Displays = 100;

bool DisplayInUse(int display) {
    const std::string n = std::to_string(display);
    return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    const int first = static_cast<int>(getpid() % Displays);
    for (int attempt = 0; attempt < Displays && display_ < 0; ++attempt) {
        // Stride 7 is coprime with 100, so the 100 attempts visit each display once; e.g. pid
        // 12345 starts at 945, then 952, 959, and goes from 994 to 901.
        const int display = FirstDisplay + (first + attempt * 7) % Displays;
        if (!DisplayInUse(display) && Start(display, width, height))
            display_ = display;
    }
}

std::string XvfbDisplay::Name() const {
    return XDisplayName(display_);
}

bool XvfbDisplay::Start(int display, int width, int height) {
    const std::string name = XDisplayName(display);
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", name, "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten", "tcp"},
        std::vector<std::string>{}, dir_.Path("xvfb.log"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (process_->Poll())
            break; // the display was taken after all
        if (RunToEnd({"xdpyinfo", "-display", name}) == 0) {
            // Another test's server may have answered: ours ends soon after losing the race.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!process_->Poll())
                return true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Resetting ends our Xvfb if it still runs, so a display that was given up leaves no process
    // behind.
    process_.reset();
    return false;
}

} // namespace corvex::e2e
