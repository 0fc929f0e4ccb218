#include "ScreenImage.h"
#include "XClientRuns.h"
#include "rfb/Loopback.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvfbDisplay.h"
#include "xservers/XvncServer.h"

#include <gtest/gtest.h>

// The desktop program waiting for servers to connect to it (corvex-viewer --listen PORT), as a
// user behind a firewall meets it: x11vnc -connect and Xvnc's vncconfig -connect reach it, and
// each server's screen shows in a window of its own.
namespace corvex::e2e {
namespace {

using namespace std::chrono_literals;

constexpr char ListeningTitle[] = "^Listening - Corvex VNC Viewer$";
constexpr char DialogTitle[] = "^Corvex VNC Viewer$";
// The windows of the sessions: the desktop's name, the program's, and no encryption.
constexpr char SessionTitle[] = "Corvex VNC Viewer \\(not encrypted\\)$";

// A loopback port free a moment ago.
int FreePort() {
    std::uint16_t port = 0;
    support::ListenOnLoopback(port);
    return port;
}

ScreenImage TopLeft(const ScreenImage& image, int width, int height) {
    ScreenImage cut;
    cut.width = width;
    cut.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            cut.pixels.push_back(image.At(x, y));
        }
    }
    return cut;
}

std::unique_ptr<ChildProcess> StartOn(const std::string& display, std::vector<std::string> argv,
                                      const std::string& log = "") {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    return std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, log);
}

class ListenE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program :
             {"Xvnc", "Xvfb", "x11vnc", "vncconfig", "xdotool", "xterm", "xwd"}) {
            if (!IsInstalled(program)) {
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
            }
        }
        ASSERT_TRUE(local_.Running());
        port_ = FreePort();
        viewer_ = StartViewer(local_.Name(), dir_, {"--listen", std::to_string(port_)});
        ASSERT_TRUE(Eventually([&] { return LocalWindows(ListeningTitle).size() == 1; }))
            << ViewerLog();
    }

    std::string ViewerLog() const { return "viewer output:\n" + ReadFile(dir_.Path("viewer.log")); }

    std::vector<unsigned long> LocalWindows(const std::string& pattern) {
        return WindowsMatching(local_.Name(), pattern, dir_);
    }

    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

    // A terminal on the server's display, so that its screen is not one colour.
    std::unique_ptr<ChildProcess> Terminal(const std::string& display) {
        auto xterm = StartOn(display, {"xterm", "-geometry", "40x10+10+10"});
        EXPECT_TRUE(Eventually([&] { return !WindowsMatching(display, "xterm", dir_).empty(); }));
        return xterm;
    }

    // Whether the window shows the server's whole screen, pixel for pixel.
    bool ShowsTheScreen(unsigned long window, const std::string& serverDisplay, Difference& last) {
        const std::string shot = dir_.Path("window.xwd");
        if (!RunOn(local_.Name(), {"xwd", "-silent", "-id", std::to_string(window), "-out", shot},
                   dir_)) {
            return false;
        }
        const std::optional<ScreenImage> shown = ParseXwd(ReadFile(shot));
        const std::optional<ScreenImage> screen =
            CaptureScreen(serverDisplay, dir_.Path("screen.xwd"));
        if (!shown || !screen || shown->width < screen->width || shown->height < screen->height) {
            return false;
        }
        last = Compare(TopLeft(*shown, screen->width, screen->height), *screen);
        return last.count == 0;
    }

    // Waits for the one session window and for it to show the server's screen.
    void ExpectOneWindowShowing(const std::string& serverDisplay) {
        std::vector<unsigned long> windows;
        ASSERT_TRUE(Eventually([&] { return (windows = LocalWindows(SessionTitle)).size() == 1; }))
            << windows.size() << " windows\n"
            << ViewerLog();
        Difference last;
        EXPECT_TRUE(Eventually([&] { return ShowsTheScreen(windows[0], serverDisplay, last); }))
            << last.count << " pixels differ, the first at " << last.firstX << ", " << last.firstY;
    }

    // x11vnc connecting to the viewer: polling the screen alone, without a cursor drawn into
    // it, and listening nowhere.
    std::unique_ptr<ChildProcess> X11vncConnecting(const XvfbDisplay& remote) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{"x11vnc", "-display", remote.Name(), "-connect_or_exit",
                                     Target(), "-rfbport", "0", "-nopw", "-norc", "-quiet",
                                     "-noxdamage", "-nowf", "-nowcr", "-nocursor", "-noxfixes",
                                     "-noxrecord", "-nosel", "-nobell"},
            std::vector<std::string>{}, dir_.Path("x11vnc.log"));
    }

    // Clicks into the window at (x, y), as a user would.
    bool ClickAt(unsigned long window, int x, int y) {
        return RunOn(local_.Name(),
                     {"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
                      std::to_string(y), "click", "1"},
                     dir_)
            .has_value();
    }

    TempDir dir_;
    XvfbDisplay local_{1024, 768}; // for the viewer itself
    int port_ = 0;
    std::unique_ptr<ChildProcess> viewer_;
};

TEST_F(ListenE2ETest, X11vncConnectingShowsItsScreenInAWindowOfItsOwn) {
    XvfbDisplay remote(400, 300);
    ASSERT_TRUE(remote.Running());
    const auto xterm = Terminal(remote.Name());
    const auto x11vnc = X11vncConnecting(remote);
    ExpectOneWindowShowing(remote.Name());
    EXPECT_EQ(LocalWindows(ListeningTitle).size(), 1u);
}

// The window menu's "&New Connection" brings the dialog; its "C&ancel" hides it while the
// program listens, and the session goes on.
TEST_F(ListenE2ETest, ClosingTheDialogWhileListeningKeepsTheProgram) {
    XvfbDisplay remote(400, 300);
    ASSERT_TRUE(remote.Running());
    const auto x11vnc = X11vncConnecting(remote);
    std::vector<unsigned long> windows;
    ASSERT_TRUE(Eventually([&] { return (windows = LocalWindows(SessionTitle)).size() == 1; }))
        << ViewerLog();
    ASSERT_TRUE(ClickAt(windows[0], 200, 150));
    ASSERT_TRUE(RunOn(local_.Name(), {"xdotool", "key", "F8", "n"}, dir_));
    std::vector<unsigned long> dialog;
    ASSERT_TRUE(Eventually([&] { return (dialog = LocalWindows(DialogTitle)).size() == 1; }))
        << ViewerLog();
    ASSERT_TRUE(ClickAt(dialog[0], 218 + 37, 38 + 12)); // "C&ancel"
    ASSERT_TRUE(Eventually([&] { return LocalWindows(DialogTitle).empty(); }));
    EXPECT_EQ(viewer_->Poll(), std::nullopt) << ViewerLog();
    EXPECT_EQ(LocalWindows(SessionTitle), windows);
    EXPECT_EQ(LocalWindows(ListeningTitle).size(), 1u);
}

// The listening goes on after a session has ended: the server connects again and shows again.
TEST_F(ListenE2ETest, XvncConnectingWithVncconfigShowsItsScreenAgainAfterDisconnecting) {
    const XvncServer server(XvncServer::Options{.width = 400, .height = 300});
    ASSERT_TRUE(server.Running());
    const auto xterm = Terminal(server.DisplayName());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunOn(server.DisplayName(), {"vncconfig", "-connect", Target()}, dir_));
        ExpectOneWindowShowing(server.DisplayName());
        ASSERT_TRUE(RunOn(server.DisplayName(), {"vncconfig", "-disconnect"}, dir_));
        EXPECT_TRUE(Eventually([&] { return LocalWindows(SessionTitle).empty(); })) << ViewerLog();
    }
    EXPECT_EQ(LocalWindows(ListeningTitle).size(), 1u);
    EXPECT_EQ(viewer_->Poll(), std::nullopt) << ViewerLog();
}

} // namespace

// A port another program listens on: the viewer says so in one line and ends, before any
// window system is reached.
TEST(ListenPortInUse, OneLineAndExitCode1) {
    std::uint16_t port = 0;
    const support::UniqueFd taken = support::ListenOnLoopback(port);
    TempDir dir;
    const std::optional<int> status =
        RunToEnd({"env", "-u", "DISPLAY", std::string(CORVEX_BIN_DIR) + "/corvex-viewer",
                  "--listen", std::to_string(port)},
                 30s, {}, dir.Path("output"));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(dir.Path("output")), "corvex-viewer: Cannot listen on port " +
                                                std::to_string(port) +
                                                ": Address already in use\n");
}

} // namespace corvex::e2e
