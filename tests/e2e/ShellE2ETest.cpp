#include "ScreenImage.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvfbDisplay.h"
#include "xservers/XvncServer.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

// The desktop program as a user meets it: started on its own X display, logged on to a real
// Xvnc through its connection dialog by typed keys and clicks, then showing the remote
// desktop and forwarding keys, clicks and the clipboard.
namespace corvex::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int DesktopWidth = 640;
constexpr int DesktopHeight = 480;
constexpr char Password[] = "shell-e2e";

// Waits for something outside this process (a window, a file, a server's screen).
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

bool OnPath(const std::string& program) {
    return RunToEnd({"sh", "-c", "command -v " + program}) == 0;
}

// An X client run to its end on a display; its output, or nothing when it failed.
std::optional<std::string> RunOn(const std::string& display, std::vector<std::string> argv,
                                 const TempDir& dir) {
    argv.insert(argv.begin(), {"env", "DISPLAY=" + display});
    const std::string output = dir.Path("output.txt");
    if (RunToEnd(argv, 30s, {}, output) != 0) {
        return std::nullopt;
    }
    return ReadFile(output);
}

struct Geometry {
    int width = 0;
    int height = 0;
};

// A picture cut to its top-left width x height, with one square (the server's cursor, drawn
// into its frame buffer) blanked.
ScreenImage Cut(const ScreenImage& image, int width, int height, int blankX, int blankY) {
    ScreenImage cut;
    cut.width = width;
    cut.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool blank = std::abs(x - blankX) < 32 && std::abs(y - blankY) < 32;
            cut.pixels.push_back(blank ? 0 : image.At(x, y));
        }
    }
    return cut;
}

class ShellE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"Xvnc", "Xvfb", "xdotool", "xclip", "xterm", "xwd", "xdpyinfo",
                                    "vncconfig", "vncpasswd"}) {
            if (!OnPath(program)) {
                GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
            }
        }
        server_ = std::make_unique<XvncServer>(XvncServer::Options{
            .width = DesktopWidth, .height = DesktopHeight, .password = Password});
        ASSERT_TRUE(server_->Running());
        xterm_ = StartXClient(*server_, {"xterm", "-geometry", "60x15+0+0"});
        ASSERT_TRUE(Eventually([&] { return !ServerWindows("xterm").empty(); }));
        const std::optional<std::string> name =
            RunOn(server_->DisplayName(), {"vncconfig", "-get", "desktop"}, dir_);
        ASSERT_TRUE(name.has_value());
        desktopName_ = name->substr(0, name->find('\n'));

        ASSERT_TRUE(local_.Running());
        // The D-Bus library Qt loads keeps a buffer to the end; the program's own memory
        // is checked for leaks when it ends.
        const std::string suppressions = dir_.Path("lsan.supp");
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        viewer_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"env", "-u", "QT_QPA_PLATFORM", "DISPLAY=" + local_.Name(),
                                     "XDG_CONFIG_HOME=" + dir_.Path("config"),
                                     "LSAN_OPTIONS=suppressions=" + suppressions,
                                     std::string(CORVEX_BIN_DIR) + "/corvex-viewer"},
            std::vector<std::string>{}, dir_.Path("viewer.log"));
        ASSERT_TRUE(Eventually([&] { return Window("Corvex VNC Viewer") != 0; })) << ViewerLog();
        LogOn();
    }

    std::string ViewerLog() const { return "viewer output:\n" + ReadFile(dir_.Path("viewer.log")); }

    std::optional<std::string> Local(std::vector<std::string> argv) {
        return RunOn(local_.Name(), std::move(argv), dir_);
    }

    // The visible window of the viewer's display with exactly this name, or 0.
    unsigned long Window(const std::string& name) {
        const std::optional<std::string> ids =
            Local({"xdotool", "search", "--onlyvisible", "--name", "."});
        std::istringstream list(ids.value_or(""));
        for (unsigned long id = 0; list >> id;) {
            if (Local({"xdotool", "getwindowname", std::to_string(id)}) == name + "\n") {
                return id;
            }
        }
        return 0;
    }

    // The viewer window's title: the desktop's name, the program's, and how the session is
    // protected (this server takes VNC authentication in clear).
    std::string ViewerTitle() const {
        return desktopName_ + " - Corvex VNC Viewer (not encrypted)";
    }

    // How many visible windows of the viewer's display have exactly this name.
    int WindowsNamed(const std::string& name) {
        const std::optional<std::string> ids =
            Local({"xdotool", "search", "--onlyvisible", "--name", "."});
        std::istringstream list(ids.value_or(""));
        int count = 0;
        for (unsigned long id = 0; list >> id;) {
            count += Local({"xdotool", "getwindowname", std::to_string(id)}) == name + "\n";
        }
        return count;
    }

    std::string ServerWindows(const std::string& name) {
        return RunOn(server_->DisplayName(), {"xdotool", "search", "--name", name}, dir_)
            .value_or("");
    }

    Geometry WindowGeometry(unsigned long window) {
        Geometry geometry;
        std::istringstream lines(
            Local({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)})
                .value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("WIDTH=", 0) == 0) {
                geometry.width = std::stoi(line.substr(6));
            } else if (line.rfind("HEIGHT=", 0) == 0) {
                geometry.height = std::stoi(line.substr(7));
            }
        }
        return geometry;
    }

    // Clicks into the window at (x, y), as a user would.
    void ClickAt(unsigned long window, int x, int y) {
        ASSERT_TRUE(Local({"xdotool", "mousemove", "--window", std::to_string(window),
                           std::to_string(x), std::to_string(y), "click", "1"}));
    }

    void Type(const std::string& text) {
        ASSERT_TRUE(Local({"xdotool", "type", "--delay", "20", text}));
    }

    void Key(const std::string& key) { ASSERT_TRUE(Local({"xdotool", "key", key})); }

    // Host, port and password typed into the connection dialog, then Enter.
    void LogOn() {
        const unsigned long dialog = Window("Corvex VNC Viewer");
        ClickAt(dialog, 138, 18);
        Type("127.0.0.1");
        ClickAt(dialog, 138, 50);
        Key("ctrl+a");
        Type(std::to_string(server_->Port()));
        // The user name field, then on to the password below it.
        ClickAt(dialog, 138, 82);
        Key("Tab");
        Type(Password);
        Key("Return");
        ASSERT_TRUE(Eventually([&] { return (viewerWindow_ = Window(ViewerTitle())) != 0; }))
            << ViewerLog();
    }

    // The server's pointer, where its frame buffer shows the cursor.
    std::pair<int, int> ServerPointer() {
        std::istringstream lines(
            RunOn(server_->DisplayName(), {"xdotool", "getmouselocation", "--shell"}, dir_)
                .value_or(""));
        std::pair<int, int> at{-1000, -1000};
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("X=", 0) == 0) {
                at.first = std::stoi(line.substr(2));
            } else if (line.rfind("Y=", 0) == 0) {
                at.second = std::stoi(line.substr(2));
            }
        }
        return at;
    }

    // Whether the viewer window's top-left width x height shows the server's screen.
    // What the viewer window shows.
    std::optional<ScreenImage> WindowImage() {
        const std::string shot = dir_.Path("window.xwd");
        if (!Local({"xwd", "-silent", "-id", std::to_string(viewerWindow_), "-out", shot})) {
            return std::nullopt;
        }
        return ParseXwd(ReadFile(shot));
    }

    bool ShowsTheServersScreen(int width, int height, Difference& last) {
        const std::optional<ScreenImage> window = WindowImage();
        const std::optional<ScreenImage> screen =
            CaptureScreen(server_->DisplayName(), dir_.Path("screen.xwd"));
        if (!window || !screen || window->width < width || window->height < height ||
            screen->width < width || screen->height < height) {
            return false;
        }
        const auto [x, y] = ServerPointer();
        last = Compare(Cut(*window, width, height, x, y), Cut(*screen, width, height, x, y));
        return last.count == 0;
    }

    std::string ClipboardOn(const std::string& display) {
        return RunOn(display, {"timeout", "5", "xclip", "-selection", "clipboard", "-o"}, dir_)
            .value_or("");
    }

    void CopyOn(const std::string& display, const std::string& text) {
        ASSERT_TRUE(RunOn(display,
                          {"sh", "-c", "printf %s '" + text + "' | xclip -selection clipboard -i"},
                          dir_));
    }

    TempDir dir_;
    std::unique_ptr<XvncServer> server_;
    std::unique_ptr<ChildProcess> xterm_;
    std::string desktopName_;
    XvfbDisplay local_{1024, 768}; // for the viewer itself
    std::unique_ptr<ChildProcess> viewer_;
    unsigned long viewerWindow_ = 0;
};

TEST_F(ShellE2ETest, WindowTitledAndSizedAsTheDesktopShowsItsScreen) {
    EXPECT_EQ(WindowGeometry(viewerWindow_).width, DesktopWidth);
    EXPECT_EQ(WindowGeometry(viewerWindow_).height, DesktopHeight);
    EXPECT_EQ(Window("Corvex VNC Viewer"), 0u); // the dialog hides while the session runs

    Difference last;
    EXPECT_TRUE(Eventually([&] {
        return ShowsTheServersScreen(DesktopWidth, DesktopHeight, last);
    })) << last.count
        << " pixels differ, the first at " << last.firstX << ", " << last.firstY;

    // A smaller window shows the top-left part of the desktop (which follows it to that size).
    ASSERT_TRUE(Local({"xdotool", "windowsize", std::to_string(viewerWindow_), "400", "300"}));
    ASSERT_TRUE(Eventually([&] { return WindowGeometry(viewerWindow_).width == 400; }));
    EXPECT_TRUE(Eventually([&] { return ShowsTheServersScreen(360, 260, last); }))
        << last.count << " pixels differ, the first at " << last.firstX << ", " << last.firstY;
}

TEST_F(ShellE2ETest, TypedKeysAndClicksReachTheServer) {
    // A click over the xterm moves the server's pointer there and gives it the keys.
    ClickAt(viewerWindow_, 123, 45);
    EXPECT_TRUE(Eventually([&] { return ServerPointer() == std::pair{123, 45}; }));

    const std::string file = dir_.Path("typed_by-the_viewer.txt");
    Type("echo Corvex_E2E > " + file);
    Key("Return");
    EXPECT_TRUE(Eventually([&] { return ReadFile(file) == "Corvex_E2E\n"; }))
        << "the file holds \"" << ReadFile(file) << "\"";
}

// Lines keep their LF ends both ways.
TEST_F(ShellE2ETest, ClipboardTextArrivesOnTheOtherSide) {
    const std::string inViewer = "copied-in-the-viewer\nl2\n";
    CopyOn(local_.Name(), inViewer);
    EXPECT_TRUE(Eventually([&] { return ClipboardOn(server_->DisplayName()) == inViewer; }));

    const std::string onServer = "copied-on-the-server\nr2\n";
    CopyOn(server_->DisplayName(), onServer);
    std::string arrived;
    EXPECT_TRUE(Eventually([&] { return (arrived = ClipboardOn(local_.Name())) == onServer; }))
        << "the viewer's clipboard holds \"" << arrived << "\"";
}

// The server goes away in the middle of the session: its window stays and says so over the
// last picture, with no dialog or message box coming up; once the server is back on its port,
// "Reconnect" (the band's first button, which has the keyboard) logs on again.
TEST_F(ShellE2ETest, ServerGoingAwayKeepsTheWindowWhichReconnectsOnceItIsBack) {
    Difference last;
    ASSERT_TRUE(
        Eventually([&] { return ShowsTheServersScreen(DesktopWidth, DesktopHeight, last); }));
    const std::optional<ScreenImage> before = WindowImage();
    ASSERT_TRUE(before);
    xterm_.reset();
    server_->Stop();
    EXPECT_TRUE(Eventually([&] {
        const std::optional<ScreenImage> now = WindowImage();
        return now && Compare(*now, *before).count > 0;
    })) << ViewerLog();
    EXPECT_NE(Window(ViewerTitle()), 0u);
    EXPECT_EQ(WindowsNamed("Corvex VNC Viewer"), 0);

    ASSERT_TRUE(server_->Restart());
    ASSERT_TRUE(Local({"xdotool", "windowfocus", "--sync", std::to_string(viewerWindow_)}));
    Key("space");
    EXPECT_TRUE(Eventually([&] {
        return ShowsTheServersScreen(DesktopWidth, DesktopHeight, last);
    })) << last.count
        << " pixels differ\n"
        << ViewerLog();
    EXPECT_EQ(Window(ViewerTitle()), viewerWindow_);
}

TEST_F(ShellE2ETest, DesktopResizedByTheServerResizesTheWindow) {
    if (!OnPath("xrandr")) {
        GTEST_SKIP() << "xrandr is not installed (scripts/setup.sh installs it)";
    }
    ASSERT_TRUE(RunOn(server_->DisplayName(), {"xrandr", "--fb", "800x600"}, dir_));
    EXPECT_TRUE(Eventually([&] {
        const Geometry window = WindowGeometry(viewerWindow_);
        return window.width == 800 && window.height == 600;
    })) << ViewerLog();
    Difference last;
    EXPECT_TRUE(Eventually([&] { return ShowsTheServersScreen(800, 600, last); }))
        << last.count << " pixels differ";
}

// The user makes the window larger than the desktop: the server's screen takes the window's
// size (the option is on from the start), and the window shows all of it.
TEST_F(ShellE2ETest, WindowResizedByTheUserResizesTheServersScreen) {
    // At the display's corner, so that all of it is in sight.
    ASSERT_TRUE(Local({"xdotool", "windowmove", std::to_string(viewerWindow_), "0", "0"}));
    ASSERT_TRUE(Local({"xdotool", "windowsize", std::to_string(viewerWindow_), "900", "700"}));
    ASSERT_TRUE(Eventually([&] { return WindowGeometry(viewerWindow_).width == 900; }));
    std::string dimensions;
    EXPECT_TRUE(Eventually([&] {
        dimensions = RunOn(server_->DisplayName(), {"xdpyinfo"}, dir_).value_or("");
        return dimensions.find("dimensions:    900x700 pixels") != std::string::npos;
    })) << dimensions;
    Difference last;
    EXPECT_TRUE(Eventually([&] { return ShowsTheServersScreen(900, 700, last); }))
        << last.count << " pixels differ, the first at " << last.firstX << ", " << last.firstY;
    const Geometry window = WindowGeometry(viewerWindow_);
    EXPECT_EQ(window.width, 900);
    EXPECT_EQ(window.height, 700);
}

// The window menu's "&New Connection" brings the dialog back; "C&ancel" closes it. While the
// session's window is open that only hides the dialog; once "Dis&connect" has closed the
// window, it ends the program cleanly.
TEST_F(ShellE2ETest, ClosingTheDialogEndsTheProgramOnceNoSessionIsLeft) {
    ClickAt(viewerWindow_, 600, 440);
    Key("F8");
    Key("n");
    ASSERT_TRUE(Eventually([&] { return Window("Corvex VNC Viewer") != 0; })) << ViewerLog();
    ClickAt(Window("Corvex VNC Viewer"), 218 + 37, 38 + 12);
    ASSERT_TRUE(Eventually([&] { return Window("Corvex VNC Viewer") == 0; })) << ViewerLog();
    EXPECT_EQ(viewer_->Poll(), std::nullopt) << ViewerLog();
    EXPECT_EQ(Window(ViewerTitle()), viewerWindow_);

    ClickAt(viewerWindow_, 600, 440);
    Key("F8");
    Key("c");
    ASSERT_TRUE(Eventually([&] { return Window(ViewerTitle()) == 0; })) << ViewerLog();
    const unsigned long dialog = Window("Corvex VNC Viewer");
    ASSERT_NE(dialog, 0u) << ViewerLog();
    ClickAt(dialog, 218 + 37, 38 + 12);
    EXPECT_EQ(viewer_->Wait(60s), 0) << ViewerLog();
}

} // namespace
} // namespace corvex::e2e
