// Peers that break the TLS session: garbage where the ServerHello belongs, a close in the
// middle of the handshake, a certificate chain of many megabytes, plaintext once TLS runs.
// Each ends the session with its reason in words, in bounded memory.

#include "tls/TlsTestPeers.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::ReadRecord;
using test::RunUntil;
using test::SendRaw;
using test::ServeTls;
using test::ThreadedPeer;
using test::TlsClient;
using test::TlsServerIdentity;
using test::TlsServerSession;

// Waits for the client to go away, so that its failure is its own and not the peer's close.
void AwaitClientEnd(int fd) {
    char scratch[4096];
    while (::recv(fd, scratch, sizeof scratch, 0) > 0) {
    }
}

std::string RecordHeader(std::uint8_t type, std::size_t length) {
    return {static_cast<char>(type), 3, 3, static_cast<char>(length >> 8),
            static_cast<char>(length & 0xFF)};
}

// A TLS 1.2 ServerHello choosing ECDHE-RSA with AES-128-GCM, without extensions.
std::string ServerHello() {
    std::string body = {3, 3};
    body += std::string(32, '\x5A');            // the server's random
    body += '\0';                               // no session id
    body += {static_cast<char>(0xC0), 0x2F, 0}; // the suite, no compression
    const std::string message = std::string{2, 0, 0, static_cast<char>(body.size())} + body;
    return RecordHeader(22, message.size()) + message;
}

constexpr std::size_t ChainLength = 0xFFFFFF; // the largest a handshake message can say

// The client's behaviour after a failed handshake: one report with a reason in words, the
// same code at the close.
void ExpectHandshakeFailure(TlsClient& client) {
    ASSERT_TRUE(client.Handshake(test::Anonymous()));
    EXPECT_EQ(client.handshakesDone, 1);
    EXPECT_NE(client.handshakeError, 0);
    EXPECT_FALSE(client.handshakeReason.empty());
    EXPECT_EQ(client.socket.TlsFailure(), client.handshakeReason);
    ASSERT_TRUE(client.Closes());
    EXPECT_EQ(client.closedError, client.handshakeError);
    EXPECT_EQ(client.socket.State(), wsClosed);
    EXPECT_FALSE(client.socket.TlsStarted());
    EXPECT_EQ(client.handshakesDone, 1);
}

TEST(TlsHostilePeerTest, GarbageInsteadOfTheServerHelloIsAHandshakeError) {
    ThreadedPeer peer([](int fd, ThreadedPeer& self) {
        if (!ReadRecord(fd))
            self.Complain("no ClientHello");
        SendRaw(fd, "RFB 003.008\n" + std::string(200, 'x'));
        AwaitClientEnd(fd);
    });
    TlsClient client(peer.PortText());
    ExpectHandshakeFailure(client);
    EXPECT_GE(client.handshakeError, TlsErrorBase);
    EXPECT_EQ(peer.Complaints(), "");
}

TEST(TlsHostilePeerTest, APeerThatClosesInTheMiddleOfTheHandshakeEndsIt) {
    ThreadedPeer peer([](int fd, ThreadedPeer& self) {
        if (!ReadRecord(fd))
            self.Complain("no ClientHello");
    });
    TlsClient client(peer.PortText());
    ExpectHandshakeFailure(client);
    EXPECT_EQ(peer.Complaints(), "");
}

TEST(TlsHostilePeerTest, AChainOfManyMegabytesEndsTheHandshakeEarly) {
    std::size_t chainSent = 0;
    ThreadedPeer peer([&chainSent](int fd, ThreadedPeer& self) {
        if (!ReadRecord(fd) || !SendRaw(fd, ServerHello())) {
            self.Complain("no ClientHello");
            return;
        }
        std::string chain = {11, static_cast<char>(ChainLength >> 16),
                             static_cast<char>(ChainLength >> 8),
                             static_cast<char>(ChainLength & 0xFF)};
        chain += std::string(16384 - chain.size(), '\x30');
        while (chainSent < ChainLength && SendRaw(fd, RecordHeader(22, 16384) + chain)) {
            chainSent += chain.size();
            chain.assign(16384, '\x30');
        }
    });
    TlsClient client(peer.PortText());
    TlsClientSettings settings;
    settings.serverName = "localhost";
    client.socket.StartTls(settings);
    ASSERT_TRUE(RunUntil([&] { return client.handshakesDone > 0; }));
    EXPECT_EQ(client.handshakeError, TlsErrorBase - GNUTLS_E_HANDSHAKE_TOO_LARGE);
    EXPECT_EQ(client.handshakeReason, gnutls_strerror(GNUTLS_E_HANDSHAKE_TOO_LARGE));
    ASSERT_TRUE(client.Closes());
    ASSERT_TRUE(RunUntil([&] { return peer.Finished(); }));
    // The client hung up long before the chain's end: it never took the chain in.
    EXPECT_LT(chainSent, ChainLength / 2) << client.handshakeReason;
}

TEST(TlsHostilePeerTest, PlaintextOnceTlsRunsEndsTheSessionWithItsReason) {
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int fd, ThreadedPeer&) {
            session.Send("encrypted");
            SendRaw(fd, "RFB 003.008\n");
            AwaitClientEnd(fd);
        }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(test::Anonymous()));
    ASSERT_EQ(client.handshakeError, 0) << client.handshakeReason;
    ASSERT_TRUE(client.Closes());
    EXPECT_EQ(client.received, "encrypted");
    EXPECT_GE(client.closedError, TlsErrorBase);
    EXPECT_FALSE(client.socket.TlsFailure().empty());
    EXPECT_EQ(client.handshakesDone, 1);
}

TEST(TlsHostilePeerTest, StartingTlsTwiceIsRefused) {
    ThreadedPeer server(ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int,
                                                         ThreadedPeer&) { session.Receive(1); }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(test::Anonymous()));
    // Without an OnError handler the refusal is an exception.
    EXPECT_THROW(client.socket.StartTls(test::Anonymous()), ESocketException);
    EXPECT_EQ(client.handshakesDone, 1);
    EXPECT_TRUE(client.socket.TlsStarted());
    client.socket.Close();
}

TEST(TlsHostilePeerTest, StartingTlsWithoutAConnectionSaysSo) {
    TUSocket socket;
    std::uint16_t error = 0;
    socket.OnTlsHandshakeDone = [&](TCustomUSocket&, std::uint16_t code, const std::string&) {
        error = code;
    };
    socket.StartTls(test::Anonymous());
    EXPECT_EQ(error, WSAENOTCONN);
    EXPECT_FALSE(socket.TlsStarted());
}

} // namespace
} // namespace corvex::net
