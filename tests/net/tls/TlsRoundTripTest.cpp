// Data through the TLS layer against a GnuTLS server on loopback: anonymous sessions both
// ways, in pieces and in bulk, what the handshake settled, the goodbye and reuse after close.

#include "tls/TlsTestPeers.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::Anonymous;
using test::RunUntil;
using test::ServeTls;
using test::ThreadedPeer;
using test::TlsClient;
using test::TlsPattern;
using test::TlsServerIdentity;
using test::TlsServerSession;

// One mebibyte, 1 048 576 bytes. That is far more than the 16 KiB of plaintext a single TLS record
// can carry, so the bulk tests cross many records.
constexpr std::size_t OneMegabyte = 1024 * 1024;

// The server's script waits for one byte after the handshake, which keeps the session open while
// the client inspects what was negotiated. The client is destroyed before the server, since it is
// declared later. Its close ends that wait and lets ThreadedPeer's join return.
TEST(TlsRoundTripTest, AnonymousHandshakeSettlesAnEncryptedSession) {
    ThreadedPeer server(ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int,
                                                         ThreadedPeer&) { session.Receive(1); }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(Anonymous()));
    EXPECT_EQ(client.handshakeError, 0) << client.handshakeReason;
    EXPECT_EQ(client.handshakesDone, 1);
    EXPECT_TRUE(client.socket.TlsStarted());
    const TlsSessionInfo& info = client.socket.TlsInfo();
    EXPECT_TRUE(info.anonymous);
    // Anonymous suites do not exist in TLS 1.3, so an anonymous session can only settle on 1.2.
    EXPECT_EQ(info.version, "TLS1.2");
    // The fast suite where the server offers it.
    EXPECT_NE(info.cipher.find("GCM"), std::string::npos) << info.cipher;
    EXPECT_FALSE(info.certificate.has_value());
    EXPECT_EQ(server.Complaints(), "");
}

TEST(TlsRoundTripTest, PiecesOfEverySizeArriveWholeAndInOrder) {
    // The four server pieces joined in order. Each has its own seed, so a piece that went missing,
    // came twice or arrived out of order shows as a mismatch. The 20000-byte piece spans more than
    // one record.
    const std::string expected =
        TlsPattern(1) + TlsPattern(255, 1) + TlsPattern(20000, 2) + TlsPattern(3, 3);
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int, ThreadedPeer& peer) {
            const std::vector<std::pair<std::size_t, unsigned>> pieces{
                {1, 0}, {255, 1}, {20000, 2}, {3, 3}};
            for (const auto& [size, seed] : pieces)
                if (!session.Send(TlsPattern(size, seed)))
                    peer.Complain("send failed");
            // 3 + 5000 covers the client's "a", "bc" and the 5000-byte tail, which must arrive as
            // one stream.
            const std::string back = session.Receive(3 + 5000);
            if (back != "abc" + TlsPattern(5000, 7))
                peer.Complain("the client's pieces came back wrong");
        }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(Anonymous()));
    ASSERT_TRUE(client.Receives(expected.size()));
    EXPECT_EQ(client.received, expected);
    const std::string tail = TlsPattern(5000, 7);
    // Each SendStr must report the whole plaintext length of its piece, even the 1-byte one.
    EXPECT_EQ(client.socket.SendStr("a"), 1);
    EXPECT_EQ(client.socket.SendStr("bc"), 2);
    EXPECT_EQ(client.socket.SendStr(tail), static_cast<int>(tail.size()));
    // The server thread records complaints only after its Receive returns, so the test waits for
    // Finished before reading them.
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
}

TEST(TlsRoundTripTest, AMegabyteGoesEachWay) {
    const std::string download = TlsPattern(OneMegabyte, 11);
    const std::string upload = TlsPattern(OneMegabyte, 12);
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [&](TlsServerSession& session, int, ThreadedPeer& peer) {
            if (!session.Send(download))
                peer.Complain("send failed");
            if (session.Receive(upload.size()) != upload)
                peer.Complain("the upload came wrong");
        }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(Anonymous()));
    ASSERT_TRUE(client.Receives(download.size()));
    // EXPECT_TRUE on == keeps gtest from printing two megabyte strings when the check fails.
    EXPECT_TRUE(client.received == download);
    EXPECT_EQ(client.socket.Send(upload.data(), static_cast<int>(upload.size())),
              static_cast<int>(upload.size()));
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
}

TEST(TlsRoundTripTest, AnUploadBeyondWhatTheConnectionHoldsGoesOutWhole) {
    const std::string upload = TlsPattern(8 * OneMegabyte, 13);
    ThreadedPeer server(ServeTls(TlsServerIdentity{},
                                 [&](TlsServerSession& session, int, ThreadedPeer& peer) {
                                     if (session.Receive(upload.size()) != upload)
                                         peer.Complain("the upload came wrong");
                                 }),
                        4096);
    TlsClient client(server.PortText());
    client.socket.SetSendBlockSize(65535);
    ASSERT_TRUE(client.Handshake(Anonymous()));
    EXPECT_EQ(client.socket.Send(upload.data(), static_cast<int>(upload.size())),
              static_cast<int>(upload.size()));
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
}

TEST(TlsRoundTripTest, WholeRecordReadsTakeEverything) {
    const std::string download = TlsPattern(OneMegabyte / 4, 5);
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [&](TlsServerSession& session, int, ThreadedPeer& peer) {
            if (!session.Send(download))
                peer.Complain("send failed");
        }));
    // Reads of 65536 bytes, against the default 256, ask for more than a whole 16 KiB record in
    // one Receive. The total must still match byte for byte.
    TlsClient client(server.PortText(), 65536);
    ASSERT_TRUE(client.Handshake(Anonymous()));
    ASSERT_TRUE(client.Receives(download.size()));
    EXPECT_TRUE(client.received == download);
}

TEST(TlsRoundTripTest, DataSentDuringTheHandshakeFollowsItEncrypted) {
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int, ThreadedPeer& peer) {
            if (session.Receive(5) != "early")
                peer.Complain("the early data came wrong");
        }));
    TlsClient client(server.PortText());
    // StartTls does not wait here, so "early" is sent while the handshake is still running. The
    // server reads it through the session only after its own handshake, so it must have gone out
    // encrypted.
    client.socket.StartTls(Anonymous());
    EXPECT_EQ(client.socket.SendStr("early"), 5);
    ASSERT_TRUE(RunUntil([&] { return client.handshakesDone > 0; }));
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
}

TEST(TlsRoundTripTest, CloseSaysGoodbyeAndTheSocketServesPlainAgain) {
    ThreadedPeer server(
        ServeTls(TlsServerIdentity{}, [](TlsServerSession& session, int, ThreadedPeer& peer) {
            if (!session.EndsOrderly())
                peer.Complain("no goodbye before the close");
        }));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(Anonymous()));
    // EndsOrderly on the server is true only when its next read reports an orderly end, so Close
    // must send the TLS goodbye before the connection drops.
    client.socket.Close();
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
    EXPECT_FALSE(client.socket.TlsStarted());

    test::LoopbackListener plain;
    // The same socket object is reused for a plain connection. The recorded data and the closed
    // flag are reset because the handlers keep appending, and Receives stops early once closed is
    // set.
    client.received.clear();
    client.closed = false;
    client.socket.SetAddr("127.0.0.1");
    client.socket.SetPort(plain.PortText());
    client.socket.Connect();
    test::RawConnection peer = plain.Accept();
    ASSERT_TRUE(RunUntil([&] { return client.socket.State() == wsConnected; }));
    ASSERT_TRUE(peer.SendAll("in clear"));
    ASSERT_TRUE(client.Receives(8));
    EXPECT_EQ(client.received, "in clear");
    EXPECT_EQ(client.socket.SendStr("back"), 4);
    EXPECT_EQ(peer.Read(4), "back");
}

} // namespace
} // namespace corvex::net
