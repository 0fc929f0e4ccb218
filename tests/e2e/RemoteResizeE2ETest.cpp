#include "FrameCatchUp.h"
#include "ScreenImage.h"
#include "host/RecordingHost.h"
#include "rfb/LoopbackPeer.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

// The remote desktop following the view, against a real Xvnc: the control asks for a size and
// the server's screen takes it.
namespace corvex::e2e {
namespace {

constexpr char Password[] = "remote-resize";

// The screen size xdpyinfo gives for a display, as "WxH"; empty when it cannot be read.
std::string ScreenSize(const VncTestServer& server, const TempDir& dir) {
    const std::string output = dir.Path("xdpyinfo.txt");
    if (RunToEnd({"xdpyinfo", "-display", server.DisplayName()}, std::chrono::seconds(30), {},
                 output) != 0)
        return {};
    std::smatch found;
    const std::string text = ReadFile(output);
    static const std::regex dimensions(R"(dimensions:\s+(\d+x\d+) pixels)");
    return std::regex_search(text, found, dimensions) ? found[1].str() : std::string();
}

class RemoteResizeE2ETest : public ::testing::Test {
protected:
    // Starts the server (taking size requests or not) and the session with it.
    void StartSession(bool acceptDesktopSize) {
        if (!XvncServer::Available() || !IsInstalled("xdpyinfo"))
            GTEST_SKIP() << "Xvnc, vncpasswd, xwd and xdpyinfo are needed (scripts/setup.sh)";
        server_ = std::make_unique<XvncServer>(
            XvncServer::Options{.width = 640,
                                .height = 480,
                                .password = Password,
                                .acceptDesktopSize = acceptDesktopSize});
        ASSERT_TRUE(server_->Running());
        viewer_.SetServer("127.0.0.1");
        viewer_.SetPort(server_->Port());
        viewer_.SetPassword(Password);
        viewer_.SetCodec(viewer::vncHextile);
        viewer_.SetFrameUpdateDelay(20);
        viewer_.SetRequestFreames(true);
        viewer_.SetResizeRemote(true);
        viewer_.OnStatus = [&](viewer::TCorvexVNCViewer&, const std::string& text) {
            status_.push_back(text);
        };
        viewer_.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed_ = true; };
        viewer_.Connect();
        // Xvnc answers the first, full update with its layout.
        ASSERT_TRUE(viewer::test::PumpUntil([&] { return viewer_.DesktopResizable() || closed_; }));
        ASSERT_FALSE(closed_);
        status_.clear();
    }

    void TearDown() override {
        viewer_.OnConnectClose = nullptr;
        viewer_.OnStatus = nullptr;
        viewer_.Disconnect();
    }

    TempDir dir_;
    std::unique_ptr<XvncServer> server_;
    viewer::RecordingHost host_;
    viewer::TCorvexVNCViewer viewer_{host_};
    std::vector<std::string> status_;
    bool closed_ = false;
};

// Sizes asked for one after another, the way a dragged window asks: the server's screen ends
// at the last, and the frame shows that screen.
TEST_F(RemoteResizeE2ETest, TheServersScreenTakesTheSizeAskedFor) {
    StartSession(true);
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(viewer_.Screens().size(), 1u);
    for (int width = 700; width <= 1000; width += 20)
        viewer_.RequestDesktopSize(width, 700);
    ASSERT_TRUE(viewer::test::PumpUntil([&] { return ScreenSize(*server_, dir_) == "1000x700"; }))
        << "the server's screen is " << ScreenSize(*server_, dir_);
    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer_, *server_, dir_, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_EQ(viewer_.FrameWidth(), 1000);
    EXPECT_EQ(viewer_.FrameHeight(), 700);
    ASSERT_EQ(viewer_.Screens().size(), 1u);
    EXPECT_EQ(viewer_.Screens()[0].width, 1000);
    EXPECT_FALSE(closed_);
    EXPECT_TRUE(status_.empty());
}

// A server set to take no size requests refuses them, and says why.
TEST_F(RemoteResizeE2ETest, AServerThatTakesNoRequestsRefusesWithAStatusLine) {
    StartSession(false);
    if (IsSkipped() || HasFatalFailure())
        return;
    viewer_.RequestDesktopSize(900, 700);
    ASSERT_TRUE(viewer::test::PumpUntil([&] { return !status_.empty() || closed_; }));
    EXPECT_EQ(status_, std::vector<std::string>{"Desktop Resize Refused:Prohibited By Server"});
    EXPECT_EQ(ScreenSize(*server_, dir_), "640x480");
    EXPECT_EQ(viewer_.FrameWidth(), 640);
    EXPECT_FALSE(closed_);
}

} // namespace
} // namespace corvex::e2e
