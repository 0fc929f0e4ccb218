/*
 * Covers the server side of the socket. It listens on TCP and UDP, accepts from OnSessionAvailable
 * and hands each handle to a new TUSocket with Dup, and takes an externally made stream with
 * Adopt. It checks the order in which missing settings are reported, and that failed bind, failed
 * Listen on a listening socket and failed setsockopt leave no handle open. The failing setsockopt
 * comes from a library substituted through the global loader. ReportOf clears OnError so reports
 * throw, and returns the message text.
 */
#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::LoopbackListener;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

// Setting OnError to null stays in effect after the call. When the action raises nothing, the
// result is "(no exception)".
std::string ReportOf(TCustomUSocket& socket, const std::function<void()>& action) {
    std::string text = "(no exception)";
    socket.OnError = nullptr;
    try {
        action();
    } catch (const ESocketException& e) {
        text = e.what();
    }
    return text;
}

TEST(ListenTest, EchoServerAcceptsAndAdoptsConnections) {
    EventLog serverLog;
    TUSocket server;
    serverLog.Attach(server);
    std::vector<std::unique_ptr<TUSocket>> sessions;
    // Each pending connection is accepted into a fresh session. The vector owns the sessions so
    // they outlive the handler.
    server.OnSessionAvailable = [&](TCustomUSocket& sender, std::uint16_t error) {
        serverLog.Add("SessionAvailable " + std::to_string(error));
        auto session = std::make_unique<TUSocket>();
        // The echo handler is installed before Dup, so data arriving right after adoption is
        // already echoed.
        session->OnDataAvailable = [](TCustomUSocket& s, std::uint16_t) {
            const std::string text = s.ReceiveStr();
            if (!text.empty())
                s.SendStr(text);
        };
        session->Dup(sender.Accept());
        sessions.push_back(std::move(session));
    };
    server.SetAddr("127.0.0.1");
    // Port "0" lets the system choose a port, and BoundPort reports the one chosen.
    server.SetPort("0");
    server.Listen();
    ASSERT_EQ(server.State(), wsListening);
    const std::string port = server.BoundPort();
    EXPECT_NE(port, "0");
    EXPECT_EQ(server.BoundAddr(), "127.0.0.1");

    TUSocket client;
    std::string echoed;
    client.OnDataAvailable = [&](TCustomUSocket& s, std::uint16_t) { echoed += s.ReceiveStr(); };
    client.OnSessionConnected = [](TCustomUSocket& s, std::uint16_t error) {
        if (error == 0)
            s.SendStr("ping");
    };
    client.SetAddr("127.0.0.1");
    client.SetPort(port);
    client.Connect();
    ASSERT_TRUE(RunUntil([&] { return echoed == "ping"; }));
    // A TCP Listen goes from wsClosed to wsBound to wsListening.
    EXPECT_EQ(serverLog.lines, (Lines{"ChangeState wsClosed>wsBound",
                                      "ChangeState wsBound>wsListening", "SessionAvailable 0"}));
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->State(), wsConnected);
    // The session's peer port equals the client's local port, so it is the same connection.
    EXPECT_EQ(sessions[0]->PeerPort(), client.BoundPort());
    // AcceptedHandle keeps the last handle Accept returned, which the session now owns.
    EXPECT_EQ(server.AcceptedHandle(), sessions[0]->SocketHandle());
}

// Listen checks port, then protocol, then address. Each missing one is reported as 10022 Invalid
// argument, and fixing one exposes the next.
TEST(ListenTest, MissingPropertiesAreRefusedInTheirOrder) {
    TUSocket socket;
    EXPECT_EQ(ReportOf(socket, [&] { socket.Listen(); }),
              "Error 10022 in function listen: port not assigned\r\nInvalid argument");
    socket.SetPort("0");
    socket.SetProto("");
    EXPECT_EQ(ReportOf(socket, [&] { socket.Listen(); }),
              "Error 10022 in function listen: protocol not assigned\r\nInvalid argument");
    socket.SetProto("tcp");
    EXPECT_EQ(ReportOf(socket, [&] { socket.Listen(); }),
              "Error 10022 in function listen: address not assigned\r\nInvalid argument");
    // 300 is not a valid octet, so resolving fails. Only the message's prefix is checked.
    socket.SetAddr("300.1.1.1");
    EXPECT_EQ(ReportOf(socket, [&] { socket.Listen(); }).rfind("listen: USocketResolveHost:", 0),
              0u);
    EXPECT_EQ(socket.State(), wsClosed);
}

// Binding a port held by another listener fails with 10048. The socket stays wsClosed and holds no
// handle.
TEST(ListenTest, FailedBindLeavesNothingOpen) {
    LoopbackListener taken;
    TUSocket socket;
    socket.SetAddr("127.0.0.1");
    socket.SetPort(taken.PortText());
    EXPECT_EQ(ReportOf(socket, [&] { socket.Listen(); }),
              "Error 10048 in function Bind\r\nAddress already in use");
    EXPECT_EQ(socket.State(), wsClosed);
    EXPECT_EQ(socket.SocketHandle(), INVALID_SOCKET);
}

// A second Listen is refused without a platform code. It keeps the same handle, and that handle
// still accepts connections.
TEST(ListenTest, ListenOnAListeningSocketIsRefusedAndKeepsListening) {
    EventLog log;
    TUSocket server;
    log.Attach(server);
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    ASSERT_EQ(server.State(), wsListening);
    const TSocket listening = server.SocketHandle();
    const std::string port = server.BoundPort();

    EXPECT_EQ(ReportOf(server, [&] { server.Listen(); }), "Listen: Socket already in use");
    EXPECT_EQ(server.State(), wsListening);
    EXPECT_EQ(server.SocketHandle(), listening);

    TUSocket client;
    client.SetAddr("127.0.0.1");
    client.SetPort(port);
    client.Connect();
    ASSERT_TRUE(RunUntil([&] { return log.Has("SessionAvailable 0"); }));
    EXPECT_NE(server.Accept(), INVALID_SOCKET);
}

// The platform's library with a setsockopt that refuses every option.
class RefusingOptionsLibrary : public SocketLibrary {
public:
    explicit RefusingOptionsLibrary(std::unique_ptr<SocketLibrary> platform)
        : platform_(std::move(platform)) {}
    // Every procedure except setsockopt comes from the platform library. setsockopt is replaced by
    // one that sets WSAENOBUFS and returns SOCKET_ERROR.
    void* GetProc(const std::string& name) override {
        if (name != "setsockopt")
            return platform_->GetProc(name);
        // The unary + turns the captureless lambda into a plain function pointer, which can then
        // be cast to void*.
        return reinterpret_cast<void*>(+[](TSocket, int, int, const char*, int) {
            ws::WSASetLastError(WSAENOBUFS);
            return SOCKET_ERROR;
        });
    }
    // Forwards to the platform, so the socket reads the code the fake setsockopt set.
    int LastError() const override { return platform_->LastError(); }

private:
    std::unique_ptr<SocketLibrary> platform_;
};

TEST(ListenTest, FailedReuseAddressOptionLeavesNothingOpen) {
    // The loader is global and is restored before the checks, so later tests get the platform
    // library.
    SetSocketLibraryLoader([](int& error) -> std::unique_ptr<SocketLibrary> {
        auto platform = LoadDefaultSocketLibrary(error);
        if (!platform)
            return nullptr;
        return std::make_unique<RefusingOptionsLibrary>(std::move(platform));
    });
    std::string report;
    TSocket handle = 0;
    TSocketState state = wsInvalidState;
    {
        TUSocket socket;
        socket.SetAddr("127.0.0.1");
        socket.SetPort("0");
        socket.SetProto("udp");
        // Reuse makes Listen call setsockopt(SO_REUSEADDR), which the substituted library fails
        // with 10055.
        socket.SetReuseAddr(true);
        report = ReportOf(socket, [&] { socket.Listen(); });
        // Handle and state are read inside the block, before the socket is destroyed.
        handle = socket.SocketHandle();
        state = socket.State();
    }
    SetSocketLibraryLoader({});
    EXPECT_EQ(report.rfind("Error 10055 in function setsockopt(SO_REUSEADDR)", 0), 0u) << report;
    EXPECT_EQ(state, wsClosed);
    EXPECT_EQ(handle, INVALID_SOCKET);
}

// Accept on a socket that is not listening reports 10022 with "not a listening socket" as the
// function text. With OnError set, it returns INVALID_SOCKET and calls the handler once.
TEST(ListenTest, AcceptOnlyOnAListeningSocket) {
    TUSocket socket;
    EXPECT_EQ(ReportOf(socket, [&] { socket.Accept(); }),
              "Error 10022 in function not a listening socket\r\nInvalid argument");
    int errors = 0;
    socket.OnError = [&](TCustomUSocket&) { ++errors; };
    EXPECT_EQ(socket.Accept(), INVALID_SOCKET);
    EXPECT_EQ(errors, 1);
}

// Dup refuses both 0 and INVALID_SOCKET with 10022. State stays wsConnected and no event is
// logged.
TEST(DupTest, InvalidHandleIsRefusedAndChangesNothing) {
    EventLog log;
    ConnectedPair pair(&log);
    Settle();
    log.lines.clear();
    EXPECT_EQ(ReportOf(pair.socket, [&] { pair.socket.Dup(0); }),
              "Error 10022 in function Dup\r\nInvalid argument");
    EXPECT_EQ(ReportOf(pair.socket, [&] { pair.socket.Dup(INVALID_SOCKET); }),
              "Error 10022 in function Dup\r\nInvalid argument");
    EXPECT_EQ(pair.socket.State(), wsConnected);
    EXPECT_TRUE(log.lines.empty());
}

// The handle comes from a real accept. Dup onto a connected socket first closes the old
// connection, with no SessionClosed, then connects on the adopted handle.
TEST(DupTest, AdoptingOverAConnectedSocketClosesTheOldOneWithoutSessionClosed) {
    TUSocket server;
    TSocket accepted = INVALID_SOCKET;
    server.OnSessionAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        accepted = sender.Accept();
    };
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    TUSocket client;
    client.SetAddr("127.0.0.1");
    client.SetPort(server.BoundPort());
    client.Connect();
    ASSERT_TRUE(RunUntil([&] { return accepted != INVALID_SOCKET; }));

    EventLog log;
    ConnectedPair pair(&log);
    Settle();
    log.lines.clear();
    pair.socket.Dup(accepted);
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "ChangeState wsClosed>wsConnected"}));
    EXPECT_EQ(pair.socket.SocketHandle(), accepted);
    EXPECT_EQ(pair.socket.PeerPort(), client.BoundPort());
    EXPECT_TRUE(pair.peer.Read(1).empty()) << "the old connection is gone";
}

// One end of a socketpair, as a process that serves the other end on its standard input and
// output gives it: both ways carry bytes, and the far end's close ends the session.
TEST(AdoptTest, AStreamMadeElsewhereCarriesTheSession) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const UniqueFd farEnd(ends[1]);
    TUSocket socket;
    std::string got;
    std::vector<std::uint16_t> closes;
    socket.OnSessionClosed = [&](TCustomUSocket&, std::uint16_t error) { closes.push_back(error); };
    socket.OnDataAvailable = [&](TCustomUSocket& s, std::uint16_t) { got += s.ReceiveStr(); };
    socket.Adopt(UniqueFd(ends[0]));
    ASSERT_EQ(socket.State(), wsConnected);

    ASSERT_EQ(::write(farEnd.get(), "RFB 003.003\n", 12), 12);
    ASSERT_TRUE(RunUntil([&] { return got == "RFB 003.003\n"; }));
    EXPECT_EQ(socket.SendStr("reply"), 5);
    char reply[8] = {};
    EXPECT_EQ(::read(farEnd.get(), reply, sizeof reply), 5);
    EXPECT_EQ(std::string(reply), "reply");

    ::shutdown(farEnd.get(), SHUT_RDWR);
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsClosed; }));
    EXPECT_EQ(closes, std::vector<std::uint16_t>{0});
}

// A UDP Listen runs all the way from wsClosed to wsConnected and raises SessionConnected before
// the loop runs. A UDP Connect goes from wsOpened to wsConnected, also without the loop.
TEST(DatagramTest, ListenConnectSendToAndReceiveFrom) {
    EventLog serverLog;
    TUSocket server;
    serverLog.Attach(server);
    std::string got;
    SockAddrIn from;
    server.OnDataAvailable = [&](TCustomUSocket& s, std::uint16_t) {
        char buffer[64];
        // Starts as the size of from and is passed to ReceiveFrom by reference, then handed back
        // to SendTo to reply to the sender.
        int fromLen = sizeof from;
        const int n = s.ReceiveFrom(buffer, sizeof buffer, from, fromLen);
        if (n > 0) {
            got.assign(buffer, static_cast<std::size_t>(n));
            s.SendTo(from, fromLen, "pong", 4);
        }
    };
    server.SetProto("udp");
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    EXPECT_EQ(serverLog.lines,
              (Lines{"ChangeState wsClosed>wsBound", "ChangeState wsBound>wsListening",
                     "ChangeState wsListening>wsConnected", "SessionConnected 0"}));
    EventLog clientLog;
    TUSocket client;
    clientLog.Attach(client);
    std::string reply;
    client.OnDataAvailable = [&](TCustomUSocket& s, std::uint16_t) { reply += s.ReceiveStr(); };
    client.SetProto("udp");
    client.SetAddr("127.0.0.1");
    client.SetPort(server.BoundPort());
    client.Connect();
    EXPECT_EQ(clientLog.lines, (Lines{"ChangeState wsClosed>wsOpened",
                                      "ChangeState wsOpened>wsConnected", "SessionConnected 0"}));
    EXPECT_EQ(client.SendStr("ping"), 4);
    ASSERT_TRUE(RunUntil([&] { return reply == "pong"; }));
    EXPECT_EQ(got, "ping");
    // sin_port is in network order, so ntohs makes it comparable with the client's local port.
    EXPECT_EQ(std::to_string(ws::ntohs(from.sin_port)), client.LocalPort());
    // ReadCount is the four bytes of the datagram received.
    EXPECT_EQ(server.ReadCount(), 4);
}

} // namespace
} // namespace corvex::net
