/*
 * Checks the TUSocket session life cycle. This covers lookup then connect, the order of
 * ChangeState, SessionConnected, DataSent, DataAvailable and SessionClosed events, closing from
 * either side, the receive loop, the exact texts of refused calls, and PumpMessages. EventLog
 * lines record the order of events. RunUntil pumps the loop until a condition holds, and Settle
 * gives stray notifications time to arrive, so a test can assert that nothing more was raised.
 */
#include "support/USocketTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::LoopbackListener;
using test::RefusingPort;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

// Reads everything waiting on each data event and logs it.
void LogData(TCustomUSocket& socket, EventLog& log, std::string& received) {
    // Each event reads at most 256 bytes. A read of 0 is logged too, which is how the peer's
    // orderly close shows up as "read 0".
    socket.OnDataAvailable = [&log, &received](TCustomUSocket& sender, std::uint16_t error) {
        char buffer[256];
        const int n = sender.Receive(buffer, sizeof buffer);
        log.Add("DataAvailable " + std::to_string(error) + " read " + std::to_string(n));
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
    };
}

// The port is captured by value because the handler runs later from the loop, after this call has
// returned. Connect is issued from inside the lookup event.
void ConnectAfterLookup(TCustomUSocket& socket, EventLog& log, const std::string& port) {
    socket.OnDnsLookupDone = [&log, port](TCustomUSocket& sender, std::uint16_t error) {
        log.Add("DnsLookupDone " + std::to_string(error));
        sender.SetAddr(sender.DnsResult());
        sender.SetPort(port);
        sender.SetProto("tcp");
        sender.Connect();
    };
}

class ConnectRoadTest : public ::testing::TestWithParam<const char*> {};

// The expected path runs like this: the lookup completes, the handler connects, and the state
// moves from closed to opened to connecting to connected. Then SessionConnected 0 is raised, then
// DataSent 0 for the empty queue, and only then the peer's data. ReadCount reports the 5 bytes
// received.
TEST_P(ConnectRoadTest, LookupConnectDataSentThenData) {
    LoopbackListener listener;
    EventLog log;
    std::string received;
    TUSocket socket;
    log.Attach(socket);
    LogData(socket, log, received);
    ConnectAfterLookup(socket, log, listener.PortText());

    socket.DnsLookup(GetParam());
    auto peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    peer.SendAll("hello");
    ASSERT_TRUE(RunUntil([&] { return received == "hello"; }));

    EXPECT_EQ(log.lines,
              (Lines{"DnsLookupDone 0", "ChangeState wsClosed>wsOpened",
                     "ChangeState wsOpened>wsConnecting", "ChangeState wsConnecting>wsConnected",
                     "SessionConnected 0", "DataSent 0", "DataAvailable 0 read 5"}));
    EXPECT_EQ(socket.PeerAddr(), "127.0.0.1");
    EXPECT_EQ(socket.PeerPort(), listener.PortText());
    EXPECT_EQ(socket.ReadCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(NameAndDottedAddress, ConnectRoadTest,
                         ::testing::Values("localhost", "127.0.0.1"), [](const auto& info) {
                             // The host as written, with its dots as underscores.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A refused connect still reaches wsConnected and reports the failure as SessionConnected 10061.
// The socket then closes itself with the state change before SessionClosed 0, and the peer address
// and port read "error".
TEST(SessionTest, RefusedConnectReportsTheErrorThenClosesItself) {
    RefusingPort refusing;
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.SetAddr("127.0.0.1");
    socket.SetPort(refusing.PortText());
    socket.Connect();
    ASSERT_TRUE(RunUntil([&] { return log.Has("SessionClosed 0 in wsClosed"); }));
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
                     "ChangeState wsConnecting>wsConnected", "SessionConnected 10061",
                     "ChangeState wsConnected>wsClosed", "SessionClosed 0 in wsClosed"}));
    EXPECT_EQ(socket.PeerAddr(), "error");
    EXPECT_EQ(socket.PeerPort(), "error");
}

// When the failed-connect handler closes the socket itself, the automatic close is skipped, so
// SessionClosed is raised exactly once.
TEST(SessionTest, CloseInsideAFailedConnectHandlerReplacesTheAutomaticClose) {
    RefusingPort refusing;
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.OnSessionConnected = [&](TCustomUSocket& sender, std::uint16_t error) {
        log.Add("SessionConnected " + std::to_string(error));
        sender.Close();
    };
    socket.SetAddr("127.0.0.1");
    socket.SetPort(refusing.PortText());
    socket.Connect();
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsClosed; }));
    Settle();
    EXPECT_EQ(log.Count("SessionClosed 0 in wsClosed"), 1);
}

// The data is delivered first, then a zero-byte read. SessionClosed is raised while the state is
// still wsConnected, and the state change comes last. A local close runs in the opposite order.
TEST(SessionTest, CloseByTheServerDeliversTheDataThenClosesOnceWhileConnected) {
    EventLog log;
    ConnectedPair pair(&log);
    std::string received;
    LogData(pair.socket, log, received);
    pair.peer.SendAll("last words");
    pair.peer.Close();
    ASSERT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
    Settle();

    EXPECT_EQ(received, "last words");
    EXPECT_EQ(log.Count("SessionClosed 0 in wsConnected"), 1);
    EXPECT_EQ(log.Count("ChangeState wsConnected>wsClosed"), 1);
    EXPECT_EQ(log.lines.back(), "ChangeState wsConnected>wsClosed");
    EXPECT_EQ(log.lines[log.lines.size() - 2], "SessionClosed 0 in wsConnected");
    EXPECT_EQ(log.lines[log.lines.size() - 3], "DataAvailable 0 read 0");
}

// Close raises the state change and then SessionClosed before it returns. Later notifications for
// the released handle are ignored, and a second Close raises nothing.
TEST(SessionTest, LocalCloseRaisesBothEventsBeforeReturning) {
    EventLog log;
    ConnectedPair pair(&log);
    pair.peer.SendAll("unread");
    Settle();
    log.lines.clear();
    pair.socket.Close();
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "SessionClosed 0 in wsClosed"}));
    Settle();
    EXPECT_EQ(log.lines.size(), 2u) << "notifications for the old handle are ignored";
    pair.socket.Close();
    EXPECT_EQ(log.lines.size(), 2u) << "closing a closed socket raises nothing";
}

// Abort first cancels the pending lookup with DnsLookupDone 10004 and then closes, all before it
// returns. No late lookup completion follows.
TEST(SessionTest, AbortWithALookupOutstandingEndsTheLookupFirst) {
    EventLog log;
    ConnectedPair pair(&log);
    Settle();
    log.lines.clear();
    pair.socket.DnsLookup("localhost");
    pair.socket.Abort();
    EXPECT_EQ(log.lines, (Lines{"DnsLookupDone 10004", "ChangeState wsConnected>wsClosed",
                                "SessionClosed 0 in wsClosed"}));
    Settle();
    EXPECT_EQ(log.lines.size(), 3u);
}

// Only the last four lines are compared, because lines from the connect come earlier. The close
// events fall between the handler's two lines, which shows that Close ran them before it returned.
TEST(SessionTest, CloseInsideDataAvailableClosesAtOnce) {
    EventLog log;
    ConnectedPair pair(&log);
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        log.Add("DataAvailable");
        sender.Close();
        log.Add("Close returned");
    };
    pair.peer.SendAll("x");
    ASSERT_TRUE(RunUntil([&] { return log.Has("Close returned"); }));
    Settle();
    const Lines tail(log.lines.end() - 4, log.lines.end());
    EXPECT_EQ(tail, (Lines{"DataAvailable", "ChangeState wsConnected>wsClosed",
                           "SessionClosed 0 in wsClosed", "Close returned"}));
}

// With wsoNoReceiveLoop, one notification raises one DataAvailable even though the handler reads
// nothing and all ten bytes stay waiting. Settle confirms there is no repeat.
TEST(SessionTest, NoReceiveLoopRaisesDataAvailableOncePerNotification) {
    ConnectedPair pair;
    pair.socket.SetComponentOptions({wsoNoReceiveLoop});
    int calls = 0;
    pair.socket.OnDataAvailable = [&](TCustomUSocket&, std::uint16_t) { ++calls; };
    pair.peer.SendAll("0123456789");
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    Settle();
    EXPECT_EQ(calls, 1);
}

// By default DataAvailable is raised again while bytes remain. With one byte read per call, ten
// bytes take at least ten calls, and there may be an extra call that reads nothing.
TEST(SessionTest, ReceiveLoopRunsWhileBytesRemain) {
    ConnectedPair pair;
    std::string received;
    int calls = 0;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        ++calls;
        char byte;
        if (sender.Receive(&byte, 1) == 1)
            received += byte;
    };
    pair.peer.SendAll("0123456789");
    ASSERT_TRUE(RunUntil([&] { return received.size() == 10; }));
    EXPECT_EQ(received, "0123456789");
    EXPECT_GE(calls, 10);
}

// With no handler, arriving data is read and dropped. RcvdCount falls to 0 and the connection
// stays open.
TEST(SessionTest, DataWithoutAHandlerIsDiscarded) {
    ConnectedPair pair;
    pair.peer.SendAll(std::string(5000, 'z'));
    Settle();
    ASSERT_TRUE(RunUntil([&] { return pair.socket.RcvdCount() == 0; }));
    EXPECT_EQ(pair.socket.State(), wsConnected);
}

TEST(SessionTest, ReceiveStrReadsWhatIsPending) {
    ConnectedPair pair;
    std::string received;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        received += sender.ReceiveStr();
    };
    pair.peer.SendAll("text line");
    ASSERT_TRUE(RunUntil([&] { return received == "text line"; }));
    EXPECT_EQ(pair.socket.ReceiveStr(), "") << "nothing waiting: a 255-byte read finds nothing";
}

// Sending while wsConnecting throws 10057 and ends the attempt. SessionClosed is raised in
// wsConnecting before the state change to wsClosed, and the old handle's later connect
// notification is ignored.
TEST(SessionTest, SendBeforeTheConnectCompletesEndsTheAttempt) {
    LoopbackListener listener;
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    ASSERT_EQ(socket.State(), wsConnecting);
    try {
        socket.SendStr("too early");
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Error 10057 in function Send\r\nSocket is not connected");
    }
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
                     "SessionClosed 10057 in wsConnecting", "ChangeState wsConnecting>wsClosed"}));
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
    Settle();
    EXPECT_EQ(log.lines.size(), 4u) << "the old handle's connect notification is ignored";
}

// With OnError set, Send on a closed socket does not throw. It returns -1, calls OnError once and
// sets LastError to WSAENOTCONN.
TEST(SessionTest, SendOnAClosedSocketReturnsMinusOneWithOnError) {
    TUSocket socket;
    int errors = 0;
    socket.OnError = [&](TCustomUSocket&) { ++errors; };
    EXPECT_EQ(socket.Send("x", 1), -1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(socket.LastError(), WSAENOTCONN);
    EXPECT_EQ(socket.SendStr(""), 0);
    EXPECT_EQ(errors, 1) << "an empty string does nothing at all";
}

// The checks run in a fixed order: port, then address, then an empty protocol, then protocol
// resolution. The resolution error comes back with a "connect: " prefix, and every failure leaves
// the socket wsClosed.
TEST(SessionTest, ConnectChecksAndTheirOrder) {
    TUSocket socket;
    std::string text;
    const auto connect = [&] {
        try {
            socket.Connect();
        } catch (const ESocketException& e) {
            return std::string(e.what());
        }
        return std::string("(no exception)");
    };
    EXPECT_EQ(connect(), "Connect: No Port Specified");
    socket.SetPort("1");
    EXPECT_EQ(connect(), "Connect: No IP Address Specified");
    socket.SetAddr("127.0.0.1");
    socket.SetProto("");
    EXPECT_EQ(connect(), "Connect: No Protocol Specified");
    socket.SetProto("nosuchproto");
    EXPECT_EQ(connect().rfind("connect: USocketResolveProto: Cannot convert protocol", 0), 0u);
    EXPECT_EQ(socket.State(), wsClosed);
}

// After Close, Addr still reads back, but Connect reports no port, so the port has to be set again
// before reconnecting.
TEST(SessionTest, AfterACloseConnectNeedsThePropertiesAgain) {
    ConnectedPair pair;
    pair.socket.Close();
    EXPECT_EQ(pair.socket.Addr(), "127.0.0.1") << "the texts read back unchanged";
    try {
        pair.socket.Connect();
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Connect: No Port Specified");
    }
}

// Connect keeps only the low 16 bits of the port and ignores trailing letters. For example, a
// listener on 40000 is also reached through "105536" (105536 − 65536) and through "40000abc".
TEST(SessionTest, NumericPortsWrapAndIgnoreTrailingLetters) {
    LoopbackListener listener;
    for (const std::string& port :
         {std::to_string(listener.Port() + 65536), listener.PortText() + "abc"}) {
        TUSocket socket;
        socket.SetAddr("127.0.0.1");
        socket.SetPort(port);
        socket.Connect();
        auto peer = listener.Accept();
        EXPECT_TRUE(peer.Valid()) << port;
        EXPECT_TRUE(RunUntil([&] { return socket.State() == wsConnected; })) << port;
    }
}

// A second Connect on a connected socket throws and leaves the state unchanged.
TEST(SessionTest, SecondConnectWhileOpenIsRefused) {
    ConnectedPair pair;
    try {
        pair.socket.Connect();
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Connect: Socket already in use");
    }
    EXPECT_EQ(pair.socket.State(), wsConnected);
}

// CloseLater returns without raising anything. The loop later produces the same two lines that
// Close raises.
TEST(SessionTest, CloseLaterClosesFromTheLoop) {
    EventLog log;
    ConnectedPair pair(&log);
    Settle();
    log.lines.clear();
    pair.socket.CloseLater();
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "SessionClosed 0 in wsClosed"}));
}

// While paused, the arriving data raises no DataAvailable. After Resume the held notification is
// delivered.
TEST(SessionTest, PauseHoldsNotificationsUntilResume) {
    ConnectedPair pair;
    std::string received;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        received += sender.ReceiveStr();
    };
    pair.socket.Pause();
    pair.peer.SendAll("held");
    Settle();
    EXPECT_EQ(received, "");
    pair.socket.Resume();
    EXPECT_TRUE(RunUntil([&] { return received == "held"; }));
}

// Reading in the handler is what finds the reset. SessionClosed 10054 is raised while still
// wsConnected, and the state change comes last.
TEST(SessionTest, ResetByTheServerClosesWithItsCode) {
    EventLog log;
    ConnectedPair pair(&log);
    pair.socket.OnDataAvailable = [](TCustomUSocket& sender, std::uint16_t) {
        sender.ReceiveStr();
    };
    pair.peer.Reset();
    ASSERT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
    EXPECT_EQ(log.Count("SessionClosed 10054 in wsConnected"), 1);
    EXPECT_EQ(log.lines.back(), "ChangeState wsConnected>wsClosed");
}

// WaitUntilClosed keeps running events until the socket is closed, so the data that came before
// the close is delivered first.
TEST(SessionTest, WaitUntilClosedDeliversTheRestAndReturnsClosed) {
    ConnectedPair pair;
    std::string received;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        received += sender.ReceiveStr();
    };
    pair.peer.SendAll("final");
    pair.peer.Close();
    pair.socket.WaitUntilClosed();
    EXPECT_EQ(pair.socket.State(), wsClosed);
    EXPECT_EQ(received, "final");
}

// Closing from OnChangeState while Connect moves to wsOpened makes Connect throw 10022 and leaves
// the socket wsClosed.
TEST(SessionTest, ChangingTheStateInsideConnectIsRefused) {
    LoopbackListener listener;
    TUSocket socket;
    socket.OnChangeState = [](TCustomUSocket& sender, TSocketState, TSocketState to) {
        if (to == wsOpened)
            sender.Close();
    };
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    try {
        socket.Connect();
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Error 10022 in function Connect (Invalid operation in "
                               "OnChangeState)\r\nInvalid argument");
    }
    EXPECT_EQ(socket.State(), wsClosed);
}

// With a local address bound, LocalPort reads back the port actually bound, not "0", and BoundPort
// matches it. On the peer's side, the local port is the listener's port.
TEST(SessionTest, BoundLocalPortIsReadBack) {
    LoopbackListener listener;
    TUSocket socket;
    socket.SetLocalAddr("127.0.0.1");
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    EXPECT_NE(socket.LocalPort(), "0");
    auto peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsConnected; }));
    EXPECT_EQ(socket.BoundPort(), socket.LocalPort());
    EXPECT_EQ(socket.BoundAddr(), "127.0.0.1");
    EXPECT_EQ(std::to_string(test::LocalPortOf(peer.Fd())), listener.PortText());
}

// Without OnError, RcvdCount on a closed socket throws 10038 from ioctlSocket. With OnError set it
// returns -1 instead, and ReceiveStr returns "".
TEST(SessionTest, RcvdCountOfAClosedSocketFails) {
    TUSocket socket;
    try {
        socket.RcvdCount();
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error 10038 in function ioctlSocket\r\n", 0), 0u)
            << e.what();
    }
    socket.OnError = [](TCustomUSocket&) {};
    EXPECT_EQ(socket.RcvdCount(), -1);
    EXPECT_EQ(socket.ReceiveStr(), "");
}

// By default PumpMessages leaves the loop's quit request pending. In multithreaded mode it
// consumes the request, records QuitSeen and clears it from the loop.
TEST(PumpMessagesTest, MultiThreadedPumpSwallowsTheQuitRequest) {
    TUSocket socket;
    auto& loop = EventLoop::Current();
    loop.Quit();
    socket.PumpMessages();
    EXPECT_FALSE(socket.QuitSeen()) << "the application's pump leaves the request alone";
    EXPECT_TRUE(loop.QuitRequested());

    socket.SetMultiThreaded(true);
    socket.PumpMessages();
    EXPECT_TRUE(socket.QuitSeen());
    EXPECT_FALSE(loop.QuitRequested());
}

// PumpMessages runs the message queued by CloseLater, so the socket is closed when it returns.
TEST(PumpMessagesTest, PumpRunsPendingMessages) {
    ConnectedPair pair;
    Settle();
    pair.socket.CloseLater();
    pair.socket.PumpMessages();
    EXPECT_EQ(pair.socket.State(), wsClosed);
}

} // namespace
} // namespace corvex::net
