// Log-on to a real Xvnc, which offers RFB 3.8: security None and VNC authentication, the
// frame equal to the screen, and the server's own reason for a refused password.

#include "FrameCatchUp.h"
#include "host/RecordingHost.h"
#include "rfb/LoopbackPeer.h"
#include "viewer/CorvexVNCViewer.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::e2e {
namespace {

// One run of the log-on test. The name is all that test output shows of a case. The password is
// given both to the server and to the viewer.
struct LogOnCase {
    const char* name;
    std::string password; // empty: security None
};

// gtest calls this printer whenever it shows a parameter, so the password never appears in test
// output.
void PrintTo(const LogOnCase& c, std::ostream* out) {
    *out << c.name;
}

// Matches whole lines only: a status line counts when it equals the wanted text exactly, not when
// it merely contains it.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::ranges::find(lines, line) != lines.end();
}

class LogOnVersionE2ETest : public ::testing::TestWithParam<LogOnCase> {};

TEST_P(LogOnVersionE2ETest, ThreeEightLogOnShowsTheScreen) {
    const LogOnCase& c = GetParam();
    if (!XvncServer::Available())
        GTEST_SKIP() << XvncKind.programs << " are needed (scripts/setup.sh installs them)";
    XvncServer server({.width = 320, .height = 240, .password = c.password});
    ASSERT_TRUE(server.Running());
    const auto logo = StartXClient(server, {"xlogo", "-geometry", "200x150+40+30"});
    TempDir dir;
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    std::vector<std::string> lines;
    // Every status line the viewer reports is kept in order, so the version, security and log-on
    // messages can be looked for once the frame has caught up.
    viewer.OnStatus = [&](viewer::TCorvexVNCViewer&, std::string text) { lines.push_back(text); };
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetPassword(c.password);
    viewer.SetFrameUpdateDelay(20);
    viewer.SetRequestFreames(true);
    viewer.Connect();

    Difference d;
    // The frame must come to match the server's screen, with the xlogo window on it, before any
    // status line is checked.
    ASSERT_TRUE(FrameCatchesUp(viewer, server, dir, false, d))
        << d.count << " pixels differ, first at " << d.firstX << "," << d.firstY;
    EXPECT_EQ(viewer.NegotiatedVersion(), viewer::RfbVersion::V3_8);
    // The version line ends in a newline, as the 12-byte RFB version message itself does.
    EXPECT_TRUE(Contains(lines, "Server Support Version:RFB 003.008\n"));
    EXPECT_TRUE(Contains(lines, c.password.empty() ? "no authentication is needed"
                                                   : "VNC authentication is to be used"));
    EXPECT_TRUE(Contains(lines, "Logon Success!"));
    viewer.Disconnect();
}

// Each instance is named after its case, e.g.
// Xvnc/LogOnVersionE2ETest.ThreeEightLogOnShowsTheScreen/vncauth.
INSTANTIATE_TEST_SUITE_P(Xvnc, LogOnVersionE2ETest,
                         ::testing::Values(LogOnCase{"none", ""},
                                           LogOnCase{"vncauth", "three eight"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogOnVersionE2ETest, AWrongPasswordShowsTheServersReason) {
    if (!XvncServer::Available())
        GTEST_SKIP() << XvncKind.programs << " are needed (scripts/setup.sh installs them)";
    XvncServer server({.width = 320, .height = 240, .password = "the right one"});
    ASSERT_TRUE(server.Running());
    viewer::RecordingHost host;
    viewer::TCorvexVNCViewer viewer(host);
    std::vector<std::string> lines;
    bool closed = false;
    bool authFailed = false;
    viewer.OnStatus = [&](viewer::TCorvexVNCViewer&, std::string text) { lines.push_back(text); };
    viewer.OnAuthFail = [&](viewer::TCorvexVNCViewer&) { authFailed = true; };
    viewer.OnConnectClose = [&](viewer::TCorvexVNCViewer&) { closed = true; };
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(server.Port());
    viewer.SetPassword("a wrong one");
    viewer.Connect();

    // Pumps until OnConnectClose fires, so the auth-fail flag and the status lines are only read
    // once the session has ended.
    ASSERT_TRUE(viewer::test::PumpUntil([&] { return closed; }));
    EXPECT_TRUE(authFailed);
    ASSERT_GE(lines.size(), 2u);
    // The failure notice must come second to last, and the server's reason must be the last line.
    // rfind from position 0 tests only for the prefix, and the size check requires some text after
    // it.
    EXPECT_EQ(lines[lines.size() - 2], "Logon Fail!");
    const std::string reasonPrefix = "Server's reason: ";
    EXPECT_EQ(lines.back().rfind(reasonPrefix, 0), 0u) << lines.back();
    EXPECT_GT(lines.back().size(), reasonPrefix.size()) << lines.back();
}

} // namespace
} // namespace corvex::e2e
