#include "ChildProcess.h"
#include "FakeViewerHost.h"
#include "ScreenImage.h"
#include "XvncServer.h"
#include "net/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

ScreenImage FrameImage(const viewer::FrameBitmap& frame) {
    ScreenImage image;
    image.width = frame.Width();
    image.height = frame.Height();
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            image.pixels.push_back(frame.GetPixel(x, y));
    return image;
}

// Runs the loop until the frame equals the screen (compared every few hundred milliseconds)
// or the generous limit passes.
bool FrameCatchesUp(viewer::TCorvexVNCViewer& viewer, const XvncServer& server, const TempDir& dir,
                    Difference& last) {
    auto& loop = net::EventLoop::Current();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            loop.RunOnce(std::chrono::milliseconds(10));
        const auto screen = CaptureScreen(server.DisplayName(), dir.Path("screen.xwd"));
        if (!screen || viewer.Frame() == nullptr)
            continue;
        last = Compare(FrameImage(*viewer.Frame()), *screen);
        if (last.count == 0)
            return true;
    }
    return false;
}

TEST(ViewerIncrementalE2ETest, DrawingOnTheServerArrivesThroughIncrementalUpdates) {
    if (!XvncServer::Available())
        GTEST_SKIP() << "Xvnc, vncpasswd or xwd is not installed (scripts/setup.sh installs them)";
    for (const viewer::TVNCCodec codec : {viewer::vncRAW, viewer::vncCopyRect}) {
        SCOPED_TRACE(codec);
        XvncServer server({.width = 640, .height = 480, .password = "incremental"});
        ASSERT_TRUE(server.Running());
        TempDir dir;
        viewer::FakeViewerHost host;
        viewer::TCorvexVNCViewer viewer(host);
        viewer.SetServer("127.0.0.1");
        viewer.SetPort(server.Port());
        viewer.SetPassword("incremental");
        viewer.SetCodec(codec);
        viewer.SetFrameUpdateDelay(20);
        viewer.SetRequestFreames(true);
        bool closed = false;
        viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed = true; };
        viewer.Connect();

        Difference d;
        ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, d))
            << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
        const std::uint64_t updates = viewer.UpdatesCompleted();

        // Draw: a coloured window appears, then a second one over it.
        const auto first = StartXClient(
            server, {"xlogo", "-geometry", "250x180+30+40", "-bg", "#cc3311", "-fg", "#11ee44"});
        ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, d))
            << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
        const auto second = StartXClient(
            server, {"xlogo", "-geometry", "200x150+200+160", "-bg", "#2255aa", "-fg", "#ffffff"});
        ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, d))
            << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
        EXPECT_GT(viewer.UpdatesCompleted(), updates);
        EXPECT_GT(viewer.UpdateRequestCount(), 1);
        EXPECT_FALSE(closed);
        viewer.OnConnectClose = nullptr;
        viewer.Disconnect();
    }
}

} // namespace
} // namespace corvex::e2e
