#include "ScreenImage.h"
#include "XClientRuns.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvfbDisplay.h"
#include "xservers/XvncServer.h"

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
// Room for the longest clipboard text of the tests, which Xvnc's own limit (256 KiB) is not.
constexpr int MaxCutText = 4 * 1024 * 1024;

bool OnPath(const std::string& program) {
    return RunToEnd({"sh", "-c", "command -v " + program}) == 0;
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

// What a program on the server's display was given as typed text, by the output of xev:
// the text of each key press its input method let through (dead keys compose there).
std::string TypedText(const std::string& xevOutput) {
    std::string typed;
    std::istringstream lines(xevOutput);
    bool press = false;
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("KeyPress event", 0) == 0) {
            press = true;
            text.clear();
        } else if (press && line.find("XmbLookupString gives") != std::string::npos) {
            const std::size_t first = line.find('"');
            const std::size_t last = line.rfind('"');
            text = first < last ? line.substr(first + 1, last - first - 1) : "";
        } else if (press && line.find("XFilterEvent returns: False") != std::string::npos) {
            typed += text;
            press = false;
        }
    }
    return typed;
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
        // The server presses keys by the scan codes they come with, as keyboards by position
        // need.
        server_ = std::make_unique<XvncServer>(XvncServer::Options{.width = DesktopWidth,
                                                                   .height = DesktopHeight,
                                                                   .password = Password,
                                                                   .maxCutText = MaxCutText,
                                                                   .rawKeyboard = true});
        ASSERT_TRUE(server_->Running());
        xterm_ = StartXClient(*server_, {"xterm", "-geometry", "60x15+0+0"});
        ASSERT_TRUE(Eventually([&] { return !ServerWindows("xterm").empty(); }));
        const std::optional<std::string> name =
            RunOn(server_->DisplayName(), {"vncconfig", "-get", "desktop"}, dir_);
        ASSERT_TRUE(name.has_value());
        desktopName_ = name->substr(0, name->find('\n'));

        ASSERT_TRUE(local_.Running());
        viewer_ = StartViewer(local_.Name(), dir_);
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

    // Puts the text on the display's clipboard from a file, for texts too long for a command
    // line.
    void CopyFileOn(const std::string& display, const std::string& text) {
        const std::string file = dir_.Path("copied.txt");
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_TRUE(RunOn(display, {"xclip", "-selection", "clipboard", "-i", file}, dir_));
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

// Text outside Latin-1 and a long text cross unchanged both ways through the extended
// clipboard, which the viewer and Xvnc both speak; lines keep their LF ends on both sides.
TEST_F(ShellE2ETest, Utf8ClipboardTextRoundTripsUnchanged) {
    std::string long1MB;
    for (int line = 0; long1MB.size() < 1000 * 1000; ++line)
        long1MB +=
            "\u20AC \u65E5\u672C \U0001F600 line " + std::to_string(line) + " of the long text\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"euro", "\u20AC"},
                 {"japanese", "\u65E5\u672C"},
                 {"emoji", "\U0001F600"},
                 {"mixed lines", "caf\u00E9 \u20AC\n\u65E5\u672C\n"},
                 {"1 MB", long1MB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string toServer = c.text + " from the viewer";
        CopyFileOn(local_.Name(), toServer);
        std::string arrived;
        EXPECT_TRUE(Eventually([&] {
            return (arrived = ClipboardOn(server_->DisplayName())) == toServer;
        })) << arrived.size()
            << " bytes on the server: \"" << arrived.substr(0, 80) << "\"";

        const std::string toViewer = c.text + " from the server";
        CopyFileOn(server_->DisplayName(), toViewer);
        EXPECT_TRUE(Eventually([&] { return (arrived = ClipboardOn(local_.Name())) == toViewer; }))
            << arrived.size() << " bytes in the viewer: \"" << arrived.substr(0, 80) << "\"";
    }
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

// With a German keyboard on the viewer's side, keys reach the server by their position and
// the server's own layout decides what they mean: with a German one there, the umlaut, AltGr
// and dead keys type as on a German keyboard; with a US one, the Ä key is the apostrophe key.
TEST_F(ShellE2ETest, KeysReachTheServerByTheirPosition) {
    for (const char* program : {"setxkbmap", "xev"}) {
        if (!OnPath(program)) {
            GTEST_SKIP() << program << " is not installed (scripts/setup.sh installs it)";
        }
    }
    ASSERT_TRUE(Local({"setxkbmap", "de"}));
    // Keys by their X keycodes on the viewer's display: 48 Ä, 108 AltGr, 24 Q, 49 the dead ^
    // left of 1, 26 E.
    const std::vector<std::string> umlaut = {"key", "48"};
    const std::vector<std::string> at = {"keydown", "108", "key", "24", "keyup", "108"};
    const std::vector<std::string> circumflexE = {"key", "49", "key", "26"};
    struct Case {
        const char* serverLayout;
        std::vector<std::vector<std::string>> keys;
        std::string typed;
    };
    for (const Case& c :
         {Case{"de", {umlaut, at, circumflexE}, "ä@ê"}, Case{"us", {umlaut}, "'"}}) {
        SCOPED_TRACE(c.serverLayout);
        ASSERT_TRUE(RunOn(server_->DisplayName(), {"setxkbmap", c.serverLayout}, dir_));
        const std::string output = dir_.Path(std::string("xev-") + c.serverLayout + ".txt");
        ChildProcess xev({"xev", "-display", server_->DisplayName(), "-geometry", "400x300+0+0",
                          "-event", "keyboard"},
                         {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, output);
        ASSERT_TRUE(Eventually([&] { return !ServerWindows("Event Tester").empty(); }));
        // The server's pointer over xev's window gives it the keys.
        ClickAt(viewerWindow_, 100, 100);
        ASSERT_TRUE(Eventually([&] { return ServerPointer() == std::pair{100, 100}; }));
        for (std::vector<std::string> keys : c.keys) {
            keys.insert(keys.begin(), "xdotool");
            ASSERT_TRUE(Local(keys));
        }
        EXPECT_TRUE(Eventually([&] { return TypedText(ReadFile(output)) == c.typed; }))
            << "typed on the server: \"" << TypedText(ReadFile(output)) << "\"\n"
            << ViewerLog();
    }
}

} // namespace
} // namespace corvex::e2e
