// The TLS layer among the others: line mode above it hands out decrypted lines, and a
// session through a SOCKS 5 proxy turns to TLS once the proxy connected it.

#include "tls/TlsTestPeers.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::RunUntil;
using test::SendRaw;
using test::ServeTls;
using test::ThreadedPeer;
using test::TlsClient;
using test::TlsServerIdentity;
using test::TlsServerSession;

TEST(TlsLayeringTest, LineModeAboveTlsHandsOutDecryptedLines) {
    // 40000 bytes of pattern; its breaks are replaced below so it reaches the client as one long
    // line, 40002 bytes with its "\r\n".
    const std::string longLine = test::TlsPattern(40000, 9);
    std::string lineWithoutBreaks = longLine;
    for (char& c : lineWithoutBreaks)
        if (c == '\r' || c == '\n')
            c = '.';
    ThreadedPeer server(ServeTls(TlsServerIdentity{}, [&](TlsServerSession& session, int,
                                                          ThreadedPeer& peer) {
        // "second" is split over two sends, so line mode must join bytes that arrive apart.
        if (!session.Send("first\r\nsec") || !session.Send("ond\r\n" + lineWithoutBreaks + "\r\n"))
            peer.Complain("send failed");
        // 7 is the length of "thanks\n", which the client sends once all three lines are in.
        if (session.Receive(7) != "thanks\n")
            peer.Complain("no thanks");
    }));
    TlsClient client(server.PortText());
    // On before the handshake: its bytes are the layer's, never lines.
    client.socket.SetLineMode(true);
    std::vector<std::string> lines;
    client.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        lines.push_back(sender.ReceiveStr());
    };
    ASSERT_TRUE(client.Handshake(test::Anonymous()));
    ASSERT_EQ(client.handshakeError, 0) << client.handshakeReason;
    ASSERT_TRUE(RunUntil([&] { return lines.size() >= 3; }));
    // Exactly three: the long line is handed out whole, not cut into pieces.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first\r\n");
    EXPECT_EQ(lines[1], "second\r\n");
    // EXPECT_TRUE over the comparison keeps a failure from printing both 40002-byte strings.
    EXPECT_TRUE(lines[2] == lineWithoutBreaks + "\r\n");
    EXPECT_EQ(client.socket.SendStr("thanks\n"), 7);
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
}

// A SOCKS 5 proxy that connects its client to itself: it grants the request, then serves
// TLS on the same connection.
ThreadedPeer::Script SocksProxyServingTls(std::string& requestedHost) {
    const auto serve =
        ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int, ThreadedPeer& peer) {
            if (session.Receive(4) != "ping" || !session.Send("pong"))
                peer.Complain("no ping");
            session.Receive(1);
        });
    return [serve, &requestedHost](int fd, ThreadedPeer& peer) {
        // Reads exactly count bytes; an empty string on close or error makes the comparisons below
        // fail.
        const auto read = [fd](std::size_t count) {
            std::string bytes(count, '\0');
            std::size_t done = 0;
            while (done < count) {
                const ssize_t got = ::recv(fd, bytes.data() + done, count - done, 0);
                if (got <= 0)
                    return std::string();
                done += static_cast<std::size_t>(got);
            }
            return bytes;
        };
        // Greeting with one method, then a connect request for a host name.
        if (read(3) != std::string{5, 1, 0} || !SendRaw(fd, {5, 0})) {
            peer.Complain("no greeting");
            return;
        }
        const std::string head = read(5);
        // The head is version, command, reserved, address type and name length; address type 3
        // means a domain name follows.
        if (head.size() != 5 || head[3] != 3) {
            peer.Complain("no request for a name");
            return;
        }
        requestedHost = read(static_cast<unsigned char>(head[4]));
        // The two port bytes are read and discarded.
        read(2);
        // Version 5, reply 0 (granted), reserved, then an IPv4 address and port; TLS then runs on
        // the same fd, as if the proxy were the destination.
        SendRaw(fd, {5, 0, 0, 1, 127, 0, 0, 1, 0x1F, static_cast<char>(0x90)});
        serve(fd, peer);
    };
}

TEST(TlsLayeringTest, TlsRunsThroughASocksProxy) {
    std::string requestedHost;
    ThreadedPeer proxy(SocksProxyServingTls(requestedHost));
    TUSocket socket;
    bool connected = false;
    int handshakes = 0;
    std::string received;
    socket.OnSessionConnected = [&](TCustomUSocket&, std::uint16_t error) {
        connected = error == 0;
    };
    socket.OnTlsHandshakeDone = [&](TCustomUSocket& sender, std::uint16_t error,
                                    const std::string&) {
        ++handshakes;
        // ping goes out only after a successful handshake, so receiving pong shows data ran both
        // ways over TLS.
        if (error == 0)
            sender.SendStr("ping");
    };
    socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        received += sender.ReceiveStr();
    };
    socket.SetSocksServer("127.0.0.1");
    socket.SetSocksPort(proxy.PortText());
    socket.SetAddr("vnc.example");
    socket.SetPort("5900");
    socket.Connect();
    ASSERT_TRUE(RunUntil([&] { return connected; }));
    // StartTls waits for OnSessionConnected, so TLS starts only once the SOCKS exchange has
    // connected the session.
    socket.StartTls(test::Anonymous());
    ASSERT_TRUE(RunUntil([&] { return received == "pong"; }));
    EXPECT_EQ(handshakes, 1);
    EXPECT_EQ(requestedHost, "vnc.example");
    socket.Close();
    ASSERT_TRUE(RunUntil([&] { return proxy.Finished(); }));
    EXPECT_EQ(proxy.Complaints(), "");
}

} // namespace
} // namespace corvex::net
