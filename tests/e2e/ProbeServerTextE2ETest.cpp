// What a server chooses to say reaches the probe's output only as printable text.

#include "ProbeSupport.h"
#include "rfb/ScriptedRfbServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace corvex::e2e {
namespace {

constexpr std::uint8_t SetEncodingsType = 2;

// A desktop name full of terminal controls (a window title, a screen clear) is printed
// escaped: no control byte of it reaches the terminal.
TEST(ProbeServerTextTest, ADesktopNameIsPrintedWithItsControlsEscaped) {
    shell::test::ScriptedRfbServer server(4, 2,
                                          "\x1B]0;owned\x07\x1B[2J\x9B"
                                          "31mdesk");
    std::atomic<bool> stop{false};
    // The one update the probe waits for, once it has announced its encodings.
    std::thread updater([&] {
        while (!stop && server.MessagesOfType(SetEncodingsType).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!stop)
            server.SendRawRect(0, 0, 4, 2, std::vector<std::uint32_t>(8, 0x336699));
    });
    TempDir dir;
    const ProbeRun run = RunProbe(dir, {"--timeout", "30", "--out", dir.Path("frame.ppm"),
                                        "127.0.0.1", std::to_string(server.Port())});
    stop = true;
    updater.join();
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("HostName: \\x1B]0;owned\\x07\\x1B[2J\\x9B31mdesk\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find('\x1B'), std::string::npos);
    EXPECT_EQ(run.log.find('\x07'), std::string::npos);
    EXPECT_EQ(run.log.find('\x9B'), std::string::npos);
}

} // namespace
} // namespace corvex::e2e
