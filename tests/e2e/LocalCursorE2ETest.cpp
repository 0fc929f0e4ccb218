#include "FrameCatchUp.h"
#include "ScreenImage.h"
#include "host/RecordingHost.h"
#include "net/loop/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace corvex::e2e {
namespace {

const std::string Probe = std::string(CORVEX_BIN_DIR) + "/corvex-probe";

constexpr int PointerX = 100;
constexpr int PointerY = 80;

// The probe's picture of the server's screen with the local cursor off: the server draws its
// pointer into it.
std::optional<ScreenImage> ProbeFrameWithServerPointer(const VncTestServer& server,
                                                       const TempDir& dir) {
    const std::string out = dir.Path("frame.ppm");
    const std::string log = dir.Path("probe.log");
    if (RunToEnd({Probe, "--no-local-cursor", "--timeout", "60", "--out", out, "127.0.0.1",
                  std::to_string(server.Port())},
                 std::chrono::seconds(120), {}, log) != 0) {
        ADD_FAILURE() << ReadFile(log);
        return std::nullopt;
    }
    return ReadPpm(out);
}

// Runs the loop until done() holds or a generous limit passes; returns done().
bool RunLoopUntil(const std::function<bool()>& done) {
    auto& loop = net::EventLoop::Current();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(std::chrono::milliseconds(10));
    return done();
}

// The last shape the host was handed, when it shows something.
std::optional<viewer::CursorShape> VisibleShape(const viewer::RecordingHost& host) {
    if (host.cursorChanges.empty() || !host.cursorChanges.back() ||
        host.cursorChanges.back()->Empty())
        return std::nullopt;
    return host.cursorChanges.back();
}

// The screen with the shape drawn over it, its hot spot at the pointer.
ScreenImage WithPointer(ScreenImage screen, const viewer::CursorShape& shape) {
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const int sx = PointerX - shape.hotX + x;
            const int sy = PointerY - shape.hotY + y;
            const std::uint32_t argb = shape.argb[static_cast<std::size_t>(y * shape.width + x)];
            if (argb >> 24 == 0 || sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            // Colour values hold red in the low byte.
            screen.pixels[static_cast<std::size_t>(sy * screen.width + sx)] =
                ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
        }
    }
    return screen;
}

// The server's pointer, a crosshair over a plain background, moved by the control to a known
// spot: the control is handed the shape and its frame shows the screen without it; a probe
// with the local cursor off gets the frame with the server's pointer drawn in, which is the
// very shape the control was handed.
TEST(LocalCursorE2ETest, ThePointerIsInTheFrameOnlyWhenNotDrawnHere) {
    if (!XvncServer::Available() || !IsInstalled("xsetroot"))
        GTEST_SKIP() << "Xvnc, vncpasswd, xwd and xsetroot are needed";
    XvncServer server({.width = 320, .height = 240, .password = ""});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const std::string display = server.DisplayName();
    // The core font's crosshair, two colours and a mask: a theme's pointer with soft edges
    // would be blended into the frame, which a one-bit mask cannot carry.
    ASSERT_EQ(RunToEnd({"xsetroot", "-display", display, "-solid", "#204060", "-cursor_name",
                        "crosshair"},
                       std::chrono::seconds(60), {"XCURSOR_PATH=/nonexistent"}),
              0);

    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    viewer.Connect();
    ASSERT_TRUE(RunLoopUntil([&] { return viewer.SessionRunning(); }));
    // The server draws its pointer into the frame itself while the pointer is not where this
    // client last put it; once this client has moved it, it is drawn here.
    viewer.SendPointer(0, PointerX, PointerY);
    ASSERT_TRUE(RunLoopUntil([&] { return VisibleShape(host).has_value(); }))
        << "no pointer shape came";
    const viewer::CursorShape shape = *VisibleShape(host);
    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, false, d))
        << "the frame holds more than the screen: " << d.count << " pixels differ, first at "
        << d.firstX << "," << d.firstY;

    const auto screen = CaptureScreen(display, dir.Path("screen.xwd"));
    const auto drawnByServer = ProbeFrameWithServerPointer(server, dir);
    ASSERT_TRUE(screen && drawnByServer);
    EXPECT_GT(Compare(*drawnByServer, *screen).count, 20) << "no pointer in the probe's frame";
    d = Compare(*drawnByServer, WithPointer(*screen, shape));
    EXPECT_EQ(d.count, 0) << "the shape differs from the server's pointer, first at " << d.firstX
                          << "," << d.firstY;
    viewer.Disconnect();
}

} // namespace
} // namespace corvex::e2e
