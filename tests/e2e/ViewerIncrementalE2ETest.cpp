/*
 * Checks, for each pair of server and codec, that a viewer connected to a VNC server keeps its
 * frame in step with the server's screen while X clients draw on it. Each case starts a server,
 * connects with the case's codec and pixel depth, and waits for the frame to catch up. It then
 * opens two overlapping xlogo windows and waits again after each one. The update counters then
 * show that the later pictures arrived through further updates and requests.
 */
#include "FrameCatchUp.h"
#include "ScreenImage.h"
#include "host/RecordingHost.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "xservers/ChildProcess.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

// One case: the name gtest prints and gives the test, the server kind to start, the codec to ask
// for, and whether the viewer asks for 8-bit pixels.
struct IncrementalCase {
    const char* name;
    const VncServerKind* server;
    viewer::TVNCCodec codec;
    bool eightBit;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const IncrementalCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewerIncrementalE2ETest : public ::testing::TestWithParam<IncrementalCase> {};

TEST_P(ViewerIncrementalE2ETest, DrawingOnTheServerArrivesThroughIncrementalUpdates) {
    const IncrementalCase& c = GetParam();
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    const auto server = c.server->start({.width = 640, .height = 480, .password = "incremental"});
    ASSERT_TRUE(server->Running());
    TempDir dir;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    viewer.SetCodec(c.codec);
    viewer.SetPixelFormat(c.eightBit ? viewer::VNC8Bit : viewer::VNCAuto);
    bool closed = false;
    // Any close of the connection during the test sets the flag, which must still be false at the
    // end.
    viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed = true; };
    ConnectToServer(viewer, *server, "incremental");

    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, c.eightBit, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    // The count after the first catch-up; the drawing that follows must add to it.
    const std::uint64_t updates = viewer.UpdatesCompleted();

    // Draw: a coloured window appears, then a second one over it.
    const auto first = StartXClient(
        *server, {"xlogo", "-geometry", "250x180+30+40", "-bg", "#cc3311", "-fg", "#11ee44"});
    // The first window must reach the viewer before the second is drawn over it, so each stage is
    // compared on its own.
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, c.eightBit, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    const auto second = StartXClient(
        *server, {"xlogo", "-geometry", "200x150+200+160", "-bg", "#2255aa", "-fg", "#ffffff"});
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, c.eightBit, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_GT(viewer.UpdatesCompleted(), updates);
    // More than one request shows that the viewer asked again after its first update.
    EXPECT_GT(viewer.UpdateRequestCount(), 1);
    EXPECT_FALSE(closed);
    // Cleared before the deliberate disconnect, so only closes during the test reach the flag.
    viewer.OnConnectClose = nullptr;
    viewer.Disconnect();
}

// Xvnc cases; the last argument makes each case's name the test's name.
INSTANTIATE_TEST_SUITE_P(
    Xvnc, ViewerIncrementalE2ETest,
    ::testing::Values(IncrementalCase{"raw", &XvncKind, viewer::vncRAW, false},
                      IncrementalCase{"copyrect", &XvncKind, viewer::vncCopyRect, false},
                      IncrementalCase{"hextile", &XvncKind, viewer::vncHextile, false},
                      IncrementalCase{"rre", &XvncKind, viewer::vncRRE, false},
                      IncrementalCase{"hextile_8bit", &XvncKind, viewer::vncHextile, true}),
    [](const auto& info) { return std::string(info.param.name); });

// X11vnc cases, including CoRRE at full and at 8-bit depth.
INSTANTIATE_TEST_SUITE_P(
    X11vnc, ViewerIncrementalE2ETest,
    ::testing::Values(IncrementalCase{"corre", &X11vncKind, viewer::vncCoRRE, false},
                      IncrementalCase{"hextile", &X11vncKind, viewer::vncHextile, false},
                      IncrementalCase{"rre", &X11vncKind, viewer::vncRRE, false},
                      IncrementalCase{"raw", &X11vncKind, viewer::vncRAW, false},
                      IncrementalCase{"corre_8bit", &X11vncKind, viewer::vncCoRRE, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
