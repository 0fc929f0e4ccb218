/*
 * Starts openbox on the object's own Xvfb display and waits until openbox has claimed it, which
 * Running then reports. The check runs xprop on the root window and looks for the window-manager
 * check property in its output.
 */
#include "ManagedDisplay.h"

#include <chrono>
#include <thread>

namespace corvex::shell::test {

ManagedDisplay::ManagedDisplay(int width, int height) : display_(width, height) {
    if (!display_.Running()) {
        // Without a display, no window manager is started and managed_ stays false.
        return;
    }
    openbox_ = std::make_unique<e2e::ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable"},
        std::vector<std::string>{"DISPLAY=" + display_.Name()}, dir_.Path("openbox.log"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop stops at the first of three: openbox has taken the display, openbox's Poll returns
    // true, or 30 seconds pass, in which case managed_ stays false.
    while (!managed_ && !openbox_->Poll() && std::chrono::steady_clock::now() < deadline) {
        managed_ = WindowManagerRunning();
        if (!managed_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// A window manager that follows the desktop conventions names its check window on the root.
bool ManagedDisplay::WindowManagerRunning() {
    const std::string output = dir_.Path("xprop.txt");
    const std::optional<int> status =
        e2e::RunToEnd({"xprop", "-display", display_.Name(), "-root", "_NET_SUPPORTING_WM_CHECK"},
                      std::chrono::seconds(10), {}, output);
    return status == 0 && e2e::ReadFile(output).find("window id #") != std::string::npos;
}

} // namespace corvex::shell::test
