/*
 * Starts the photo-desktop program on the server's display and waits until its output file
 * contains "ready", checking every 50 ms for at most 600 tries (about 30 s); the program is
 * returned even if it never says so.
 */
#include "PhotoDesktop.h"

#include <chrono>
#include <thread>

namespace corvex::e2e {

std::unique_ptr<ChildProcess> ShowPhoto(const VncTestServer& server, const TempDir& dir) {
    const std::string ready = dir.Path("photo.out");
    auto program = std::make_unique<ChildProcess>(
        std::vector<std::string>{CORVEX_TEST_PHOTO_DESKTOP},
        std::vector<std::string>{"DISPLAY=" + server.DisplayName()}, ready);
    for (int i = 0; i < 600 && ReadFile(ready).find("ready") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return program;
}

} // namespace corvex::e2e
