// Connections through real SOCKS servers started on loopback: microsocks (SOCKS 5 with user
// name and password), danted (SOCKS 4) and ssh -D (SOCKS 4A), each to an echo server.

#include "SocksTestPeers.h"
#include "support/EchoServer.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::EchoServer;
using test::EventLog;
using test::RunUntil;
using Lines = std::vector<std::string>;

// A client of the echo server through the proxy on proxyPort; it logs its events and keeps
// what comes back.
struct ProxiedClient {
    // The proxy is always on loopback; each test picks the proxy port and SOCKS level here and
    // gives the destination later through Connect.
    ProxiedClient(const std::string& level, const std::string& proxyPort) {
        test::AttachSocksLog(log, socket);
        // Each notification drains what is buffered into echoed and logs a DataAvailable line,
        // which ConnectionEvents treats as its end marker.
        socket.OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
            log.Add("DataAvailable");
            echoed += sender.ReceiveStr();
        };
        socket.SetSocksServer("127.0.0.1");
        socket.SetSocksPort(proxyPort);
        socket.SetSocksLevel(level);
    }

    void Connect(const std::string& host, const std::string& port) {
        socket.SetAddr(host);
        socket.SetPort(port);
        socket.Connect();
    }

    // Sends text once connected and waits for it to come back.
    bool RoundTrip(const std::string& text) {
        // Text sent before the log shows a successful session would go into the proxy negotiation,
        // so the wait for "SessionConnected 0" comes first; false means RunUntil gave up.
        if (!RunUntil([&] { return log.Has("SessionConnected 0"); }))
            return false;
        socket.SendStr(text);
        // The whole accumulated text is compared, so an echo that arrives over several
        // notifications still counts once complete.
        return RunUntil([&] { return echoed == text; });
    }

    EventLog log;
    TUSocket socket;
    std::string echoed;
};

// The events up to the data notification that follows the connection, without OnDataSent,
// whose place depends on when the platform reports the proxy connection writable.
Lines ConnectionEvents(const Lines& lines) {
    // For the lines A, "DataSent 0", B, "DataAvailable", C the result is A, B, "DataAvailable":
    // each DataSent line is dropped, and everything after the first data line is cut off.
    Lines kept;
    for (const auto& line : lines) {
        if (line == "DataSent 0")
            continue;
        kept.push_back(line);
        if (line == "DataAvailable")
            break;
    }
    return kept;
}

TEST(SocksRealServerTest, Socks5WithUsercodeThroughMicrosocks) {
    // Fresh random credentials for each run mean the proxy can accept only the values passed to it
    // here.
    const std::string user = test::RandomWord(8);
    const std::string password = test::RandomWord(16);
    test::Microsocks proxy(user, password);
    ASSERT_NE(proxy.Port(), 0) << "microsocks did not start";
    EchoServer echo;

    ProxiedClient client("5", proxy.PortText());
    client.socket.SetSocksAuthentication(socksAuthenticateUsercode);
    client.socket.SetSocksUsercode(user);
    client.socket.SetSocksPassword(password);
    client.Connect("127.0.0.1", echo.Port());
    ASSERT_TRUE(client.RoundTrip("through SOCKS 5"));

    EXPECT_EQ(
        ConnectionEvents(client.log.lines),
        (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
               "ChangeState wsConnecting>wsConnected", "SocksConnected 0", "SocksAuthState start",
               "SocksAuthState success", "SessionConnected 0", "DataAvailable"}));
    // The TCP connection ends at the proxy, so the peer port is the proxy's and not the echo
    // server's.
    EXPECT_EQ(client.socket.PeerPort(), proxy.PortText()) << "the connection is the proxy's";
    // After Close, the server is reset to empty while the level and user code stay as set.
    client.socket.Close();
    EXPECT_EQ(client.socket.SocksServer(), "");
    EXPECT_EQ(client.socket.SocksLevel(), "5");
    EXPECT_EQ(client.socket.SocksUsercode(), user);
}

TEST(SocksRealServerTest, MicrosocksRefusesAWrongPasswordAndAMissingOne) {
    const std::string user = test::RandomWord(8);
    test::Microsocks proxy(user, test::RandomWord(16));
    ASSERT_NE(proxy.Port(), 0) << "microsocks did not start";
    EchoServer echo;

    ProxiedClient wrong("5", proxy.PortText());
    wrong.socket.SetSocksAuthentication(socksAuthenticateUsercode);
    wrong.socket.SetSocksUsercode(user);
    // A 17-character password cannot equal the 16-character one the proxy holds, so this attempt
    // must be refused.
    wrong.socket.SetSocksPassword(test::RandomWord(17));
    wrong.Connect("127.0.0.1", echo.Port());
    ASSERT_TRUE(RunUntil([&] { return wrong.socket.State() == wsClosed; }));
    EXPECT_TRUE(wrong.log.Has("SocksError 20015 socks authentication failed"));
    EXPECT_TRUE(wrong.log.Has("SessionClosed 20015 in wsClosed"));

    // With no authentication set the client offers no user code method, so the proxy rejects the
    // method choice; unlike the wrong password, this failure also reaches OnSessionConnected with
    // its code.
    ProxiedClient missing("5", proxy.PortText());
    missing.Connect("127.0.0.1", echo.Port());
    ASSERT_TRUE(RunUntil([&] { return missing.socket.State() == wsClosed; }));
    EXPECT_TRUE(missing.log.Has("SocksError 20003 authentification method not acceptable"));
    EXPECT_TRUE(missing.log.Has("SessionConnected 20003"));
    // Neither refused attempt may have reached the echo server.
    EXPECT_TRUE(echo.Sessions().empty());
}

TEST(SocksRealServerTest, Socks4ThroughDante) {
    test::Danted proxy;
    ASSERT_NE(proxy.Port(), 0) << "danted did not start";
    EchoServer echo;

    ProxiedClient client("4", proxy.PortText());
    client.socket.SetSocksUsercode("corvex");
    client.Connect("127.0.0.1", echo.Port());
    ASSERT_TRUE(client.RoundTrip("through SOCKS 4"));
    EXPECT_EQ(ConnectionEvents(client.log.lines),
              (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
                     "ChangeState wsConnecting>wsConnected", "SocksConnected 0",
                     "SessionConnected 0", "DataAvailable"}));
}

TEST(SocksRealServerTest, Socks4AAndSocks5ThroughSshDynamicForwarding) {
    test::SshDynamicForward proxy;
    ASSERT_NE(proxy.Port(), 0) << "ssh -D did not start:\n" << proxy.Log();
    EchoServer echo;

    // 4A lets the proxy resolve the name.
    ProxiedClient socks4a("4A", proxy.PortText());
    // With 4A a name such as "localhost" goes to the proxy unresolved.
    socks4a.Connect("localhost", echo.Port());
    ASSERT_TRUE(socks4a.RoundTrip("through SOCKS 4A"));
    EXPECT_EQ(ConnectionEvents(socks4a.log.lines),
              (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
                     "ChangeState wsConnecting>wsConnected", "SocksConnected 0",
                     "SessionConnected 0", "DataAvailable"}));

    ProxiedClient socks5("5", proxy.PortText());
    socks5.Connect("127.0.0.1", echo.Port());
    ASSERT_TRUE(socks5.RoundTrip("through SOCKS 5"));
    // Both the 4A and the SOCKS 5 client reached the echo server, each as its own session.
    EXPECT_EQ(echo.Sessions().size(), 2u);
}

} // namespace
} // namespace corvex::net
