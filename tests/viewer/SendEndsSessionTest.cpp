// A send that ends the session stops what was sending: the messages after it are not tried,
// so no status line tells of sends on a connection already closed.

#include "net/TUSocket.h"
#include "rfb/ScriptedSession.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

// Waits until the control's socket has something to report (here: the server's reset),
// without running the event loop that would take it in.
bool WaitReadable(net::TUSocket& socket) {
    pollfd fd{static_cast<int>(socket.SocketHandle()), POLLIN, 0};
    return ::poll(&fd, 1, 30000) == 1;
}

// How the session ends inside the first send of several.
struct EndCase {
    const char* name;
    std::function<void(ScriptedSession&)> arrange;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

const EndCase Ends[] = {
    {"ServerResetTheConnection",
     [](ScriptedSession& s) {
         s.peer.Reset();
         ASSERT_TRUE(WaitReadable(s.viewer.Socket()));
     }},
    {"HandlerDisconnects",
     [](ScriptedSession& s) {
         s.viewer.Socket().OnSendData = [&s](net::TCustomUSocket&, int) { s.viewer.Disconnect(); };
     }},
};

class SendEndsSessionTest : public ::testing::TestWithParam<EndCase> {};

// Three wheel steps are six pointer messages; the first one's send ends the session.
TEST_P(SendEndsSessionTest, WheelClicksStopAtTheSendThatEndedTheSession) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
    ASSERT_NO_FATAL_FAILURE(GetParam().arrange(s));
    EXPECT_FALSE(s.viewer.MouseWheel(3 * 120, 0, 5, 6));
    EXPECT_EQ(s.Events(), std::vector<std::string>{"close"});
}

INSTANTIATE_TEST_SUITE_P(Ends, SendEndsSessionTest, ::testing::ValuesIn(Ends),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::viewer::test
