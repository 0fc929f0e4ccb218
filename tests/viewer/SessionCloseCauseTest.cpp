/*
 * Checks that, when a session ends, ClosedByServer tells whether the server ended it. An orderly
 * close or a reset from the peer counts as the server's doing. The viewer's own Disconnect, a
 * refused security type, a failed logon, an unparseable message and a refused connection do not.
 * Each case arranges its ending through ScriptedSession, and the test reads the flag both inside
 * OnConnectClose and afterwards. A second test checks CloseError for a close and for a reset.
 */
#include "rfb/ScriptedSession.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace corvex::viewer::test {
namespace {

// How a session comes to its end, and whether the control then tells it was the server's
// doing.
struct CloseCase {
    const char* name;
    std::function<void(ScriptedSession&)> end;
    bool byServer;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

// The ASSERT sits in a void helper because gtest's fatal assertions need a void function. Its
// failure reaches the test through ASSERT_NO_FATAL_FAILURE.
void StartRunning(ScriptedSession& s) {
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
}

// Deliver's result is not asserted; the test body judges the outcome through WaitClosed.
void OpenThenDeliver(ScriptedSession& s, const Bytes& server) {
    ASSERT_TRUE(s.Open());
    s.Deliver(server);
}

Bytes SecurityType(std::uint32_t type) {
    Bytes server = ServerVersion();
    PutU32(server, type);
    return server;
}

const CloseCase Cases[] = {
    {"ServerClosesTheRunningSession",
     [](ScriptedSession& s) {
         StartRunning(s);
         s.peer.Close();
     },
     true},
    {"ServerResetsTheRunningSession",
     [](ScriptedSession& s) {
         StartRunning(s);
         s.peer.Reset();
     },
     true},
    {"ServerClosesMidHandshake",
     [](ScriptedSession& s) {
         OpenThenDeliver(s, ServerVersion());
         s.peer.Close();
     },
     true},
    {"ViewerDisconnects",
     [](ScriptedSession& s) {
         StartRunning(s);
         s.viewer.Disconnect();
     },
     false},
    {"ViewerDisconnectsMidHandshake",
     [](ScriptedSession& s) {
         ASSERT_TRUE(s.Open());
         s.viewer.Disconnect();
     },
     false},
    {"ServerRefusesTheConnection", [](ScriptedSession& s) { OpenThenDeliver(s, SecurityType(0)); },
     false},
    {"ServerRejectsThePassword",
     [](ScriptedSession& s) {
         Bytes server = SecurityType(2);
         // resize appends the 16 challenge bytes, which the control reads after type 2 and before
         // the result.
         server.resize(server.size() + 16); // the challenge
         PutU32(server, 1);                 // logon failed
         OpenThenDeliver(s, server);
     },
     false},
    {"StreamCannotGoOn",
     [](ScriptedSession& s) {
         StartRunning(s);
         // 0xEE cannot be parsed as a message type, so the control ends the session itself.
         s.Deliver(Bytes{0xEE});
     },
     false},
    {"ConnectionRefused",
     [](ScriptedSession& s) {
         s.peer.StopListening();
         s.viewer.SetServer("127.0.0.1");
         s.viewer.SetPort(s.peer.Port());
         s.viewer.Connect();
     },
     false},
};

class SessionCloseCauseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(SessionCloseCauseTest, ToldWhenTheSessionCloses) {
    ScriptedSession s;
    std::optional<bool> byServer;
    // The handler installed before this one, captured as counted, is still called after the flag
    // is read. Whatever ScriptedSession attached to the close therefore keeps running.
    s.viewer.OnConnectClose = [&, counted = s.viewer.OnConnectClose](TCorvexVNCViewer& v) {
        byServer = v.ClosedByServer();
        counted(v);
    };
    ASSERT_NO_FATAL_FAILURE(GetParam().end(s));
    ASSERT_TRUE(s.WaitClosed());
    ASSERT_TRUE(byServer.has_value());
    EXPECT_EQ(*byServer, GetParam().byServer);
    EXPECT_EQ(s.viewer.ClosedByServer(), GetParam().byServer);
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionCloseCauseTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An orderly close carries no error; a reset carries the socket's code for it.
TEST(SessionCloseCauseTest, ErrorOfTheClose) {
    for (const bool reset : {false, true}) {
        ScriptedSession s;
        StartRunning(s);
        reset ? s.peer.Reset() : s.peer.Close();
        ASSERT_TRUE(s.WaitClosed());
        // 0 for the orderly close; for the reset, the socket's error code 10054.
        EXPECT_EQ(s.viewer.CloseError(), reset ? 10054 : 0) << reset;
    }
}

} // namespace
} // namespace corvex::viewer::test
