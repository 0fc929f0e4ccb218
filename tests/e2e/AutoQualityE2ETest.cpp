// The automatic encoding and quality against real servers: on a loopback link every pixel
// arrives exact; a lossless refresh after lossy updates makes the frame exact again.

#include "FrameCatchUp.h"
#include "PhotoDesktop.h"
#include "host/RecordingHost.h"
#include "net/loop/EventLoop.h"
#include "viewer/CorvexVNCViewer.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::e2e {
namespace {

struct AutoCase {
    const char* name;
    const VncServerKind* server;
};

void PrintTo(const AutoCase& c, std::ostream* out) {
    *out << c.name;
}

// A control on the server's photo desktop, with timer-paced requests.
struct PhotoSession {
    explicit PhotoSession(const VncServerKind& kind)
        : server(kind.start({.width = 640, .height = 480, .depth = 24})),
          photo(ShowPhoto(*server, dir)) {
        viewer.SetServer("127.0.0.1");
        viewer.SetPort(server->Port());
        viewer.SetFrameUpdateDelay(20);
        viewer.SetRequestFreames(true);
        viewer.OnConnectClose = [this](viewer::TCorvexVNCViewer&) { closed = true; };
    }
    ~PhotoSession() {
        viewer.OnConnectClose = nullptr;
        viewer.Disconnect();
    }
    // Runs the loop until the first update has been drawn and a little after.
    bool FirstUpdates() {
        auto& loop = net::EventLoop::Current();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (viewer.UpdatesCompleted() == 0 && !closed &&
               std::chrono::steady_clock::now() < deadline)
            loop.RunOnce(std::chrono::milliseconds(10));
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < settle)
            loop.RunOnce(std::chrono::milliseconds(10));
        return viewer.UpdatesCompleted() > 0 && !closed;
    }
    Difference FromScreen() {
        const auto screen = CaptureScreen(server->DisplayName(), dir.Path("screen.xwd"));
        if (!screen || viewer.Frame() == nullptr)
            return {.count = -1};
        return Compare(FrameImage(*viewer.Frame()), *screen);
    }

    TempDir dir;
    std::unique_ptr<VncTestServer> server;
    std::unique_ptr<ChildProcess> photo;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer{host};
    bool closed = false;
};

class AutoQualityE2ETest : public ::testing::TestWithParam<AutoCase> {};

// Auto with the quality following the link: it starts without JPEG, so on a loopback link
// the frame is exact. (What the link measures here depends on how fast the server encodes on
// a loaded machine, so the quality chosen later is only recorded.)
TEST_P(AutoQualityE2ETest, AutoOnLoopbackIsExact) {
    const AutoCase& c = GetParam();
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    PhotoSession s(*c.server);
    ASSERT_TRUE(s.server->Running());
    s.viewer.SetCodec(viewer::vncAuto);
    s.viewer.SetAutoQuality(true);
    s.viewer.Connect();
    Difference d;
    ASSERT_TRUE(FrameCatchesUp(s.viewer, *s.server, s.dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    const std::optional<double> rate = s.viewer.LinkQuality().KbitPerSecond();
    RecordProperty("kbit_per_second", rate ? std::to_string(*rate) : "no wait measured");
    RecordProperty("quality", std::to_string(s.viewer.JpegQualityInForce().value_or(-1)));
}

// Tight at JPEG quality 1: the photo arrives lossy; the lossless refresh brings every pixel,
// and then the quality is back.
TEST_P(AutoQualityE2ETest, LosslessRefreshAfterLossyUpdatesIsExact) {
    const AutoCase& c = GetParam();
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    PhotoSession s(*c.server);
    ASSERT_TRUE(s.server->Running());
    s.viewer.SetCodec(viewer::vncTight);
    s.viewer.SetJpegQuality(1);
    s.viewer.Connect();
    ASSERT_TRUE(s.FirstUpdates());
    EXPECT_GT(s.FromScreen().count, 0) << "no pixel differs: was JPEG used?";
    ASSERT_TRUE(s.viewer.RequestLosslessRefresh());
    Difference d;
    ASSERT_TRUE(FrameCatchesUp(s.viewer, *s.server, s.dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_EQ(s.viewer.JpegQualityInForce(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, AutoQualityE2ETest,
                         ::testing::Values(AutoCase{"xvnc", &XvncKind},
                                           AutoCase{"x11vnc", &X11vncKind}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
