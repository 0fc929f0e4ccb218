// Pipelined pacing against real servers: Xvnc offers continuous updates and fences, so the
// frame follows its screen with no request after they are enabled, also across a change to
// 8-bit colour; x11vnc does not, so every update is asked for, one request waiting at most.

#include "FrameCatchUp.h"
#include "host/RecordingHost.h"
#include "viewer/CorvexVNCViewer.h"
#include "xservers/ChildProcess.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <gtest/gtest.h>

namespace corvex::e2e {
namespace {

struct PacingCase {
    const char* name;
    const VncServerKind* server;
    bool continuousUpdates; // the server offers them
};

void PrintTo(const PacingCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdatePacingE2ETest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(UpdatePacingE2ETest, FrameFollowsTheScreen) {
    const PacingCase& c = GetParam();
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    const auto server = c.server->start({.width = 640, .height = 480, .password = "pipelined"});
    ASSERT_TRUE(server->Running());
    TempDir dir;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    viewer.SetPacing(viewer::UpdatePacing::Pipelined);
    bool closed = false;
    viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed = true; };
    ConnectToServer(viewer, *server, "pipelined");

    Difference d;
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_EQ(viewer.ContinuousUpdatesActive(), c.continuousUpdates);
    const int requests = viewer.UpdateRequestCount();
    const std::uint64_t updates = viewer.UpdatesCompleted();

    const auto first = StartXClient(
        *server, {"xlogo", "-geometry", "250x180+30+40", "-bg", "#cc3311", "-fg", "#11ee44"});
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_GT(viewer.UpdatesCompleted(), updates);
    if (c.continuousUpdates) {
        // Pushed by the server: nothing asked for.
        EXPECT_EQ(viewer.UpdateRequestCount(), requests);
        EXPECT_GT(viewer.FencesAnswered(), 0u);
    } else {
        EXPECT_GT(viewer.UpdateRequestCount(), requests);
    }
    // Every request after the first goes out once an update has begun: one waits at most.
    EXPECT_LE(static_cast<std::uint64_t>(viewer.UpdateRequestCount()),
              viewer.UpdatesCompleted() + 1);

    // The whole frame again in 8-bit colour, then a change in it.
    viewer.SetPixelFormat(viewer::VNC8Bit);
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, true, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    const auto second = StartXClient(
        *server, {"xlogo", "-geometry", "200x150+200+160", "-bg", "#2255aa", "-fg", "#ffffff"});
    ASSERT_TRUE(FrameCatchesUp(viewer, *server, dir, true, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_EQ(viewer.ContinuousUpdatesActive(), c.continuousUpdates);
    EXPECT_FALSE(closed);
    viewer.OnConnectClose = nullptr;
    viewer.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Servers, UpdatePacingE2ETest,
                         ::testing::Values(PacingCase{"xvnc", &XvncKind, true},
                                           PacingCase{"x11vnc", &X11vncKind, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
