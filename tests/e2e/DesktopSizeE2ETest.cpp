#include "FrameCatchUp.h"
#include "ScreenImage.h"
#include "host/RecordingHost.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::e2e {
namespace {

// The screen's size at the start and the mode it is switched to (one Xvnc offers).
struct NewSize {
    const char* name;
    int fromWidth;
    int fromHeight;
    int width;
    int height;
};

void PrintTo(const NewSize& c, std::ostream* out) {
    *out << c.name;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

class DesktopSizeE2ETest : public ::testing::TestWithParam<NewSize> {};

// The server's screen changes size while the session runs: the frame follows it and shows
// the screen at its new size, the session goes on.
TEST_P(DesktopSizeE2ETest, FrameFollowsTheServersNewScreenSize) {
    const NewSize& c = GetParam();
    if (!XvncServer::Available() || !IsInstalled("xrandr"))
        GTEST_SKIP() << "Xvnc, vncpasswd, xwd and xrandr are needed (scripts/setup.sh)";
    XvncServer server({.width = c.fromWidth, .height = c.fromHeight, .password = "desktopsize"});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetPassword("desktopsize");
    viewer.SetCodec(viewer::vncHextile);
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    std::vector<std::string> sizes;
    viewer.OnFrameSize = [&](viewer::TCorvexVNCViewer&, int width, int height) {
        sizes.push_back(SizeText(width, height));
    };
    bool closed = false;
    viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed = true; };
    viewer.Connect();

    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    // A window reaching past the smaller screen's edge.
    const auto window = StartXClient(
        server, {"xlogo", "-geometry", "200x150+500+380", "-bg", "#cc3311", "-fg", "#11ee44"});
    ASSERT_EQ(
        RunToEnd({"xrandr", "-display", server.DisplayName(), "-s", SizeText(c.width, c.height)},
                 std::chrono::seconds(30), {}, dir.Path("xrandr.log")),
        0)
        << ReadFile(dir.Path("xrandr.log"));

    ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, false, d))
        << (closed ? "the server ended the session; " : "") << d.count
        << " pixels differ, first at " << d.firstX << "," << d.firstY;
    ASSERT_NE(viewer.Frame(), nullptr);
    EXPECT_EQ(viewer.Frame()->Width(), c.width);
    EXPECT_EQ(viewer.Frame()->Height(), c.height);
    EXPECT_EQ(viewer.FrameWidth(), c.width);
    EXPECT_EQ(viewer.FrameHeight(), c.height);
    // Xvnc may also announce the size it already has; the last one is the new size.
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes.front(), SizeText(c.fromWidth, c.fromHeight));
    EXPECT_EQ(sizes.back(), SizeText(c.width, c.height));
    EXPECT_FALSE(closed);
    viewer.OnConnectClose = nullptr;
    viewer.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Xvnc, DesktopSizeE2ETest,
                         ::testing::Values(NewSize{"Larger", 640, 480, 800, 600},
                                           NewSize{"Smaller", 1024, 768, 800, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
