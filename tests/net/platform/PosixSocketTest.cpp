// The POSIX provider's sockets through the forwarders, against raw loopback peers.

#include "net/binding/SocketBinding.h"
#include "support/PosixTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace corvex::net::posixtest {
namespace {

// This mask selects every notification kind at once, so the recorder sees the full order of events
// on a socket.
constexpr long kAllEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// Each test gets the library and a message recorder as members. Sockets made through Open are
// closed at teardown, so an assertion that fails early does not leave them open.
class PosixSocketTest : public ::testing::Test {
protected:
    // The destructor body runs before any member is destroyed, so every socket is closed while the
    // library and recorder still exist.
    ~PosixSocketTest() override {
        for (const TSocket s : open_) {
            ws::closesocket(s);
        }
    }

    // Creates an IPv4 socket of the given type, stream by default, and registers it for closing. A
    // failed create is reported and its handle is still pushed.
    TSocket Open(int type = SOCK_STREAM_) {
        const TSocket s = ws::socket(AF_INET_, type, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        open_.push_back(s);
        return s;
    }

    // A selected stream socket whose non-blocking connect to port has been started.
    TSocket StartConnect(std::uint16_t port) {
        const TSocket s = Open();
        // Selecting first is what makes the connect below non-blocking. It has to fail with
        // would-block, and its completion comes later as FD_CONNECT. Compare
        // BlockingConnectBeforeAnySelection, where no selection is made and connect returns 0.
        EXPECT_EQ(ws::WSAAsyncSelect(s, recorder.Target(), Recorder::kSocketMsg, kAllEvents), 0);
        const SockAddrIn address = Loopback(port);
        EXPECT_EQ(ws::connect(s, AsSockAddr(address), sizeof address), SOCKET_ERROR);
        EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
        return s;
    }

    // A connected, selected socket with its raw peer; the connect notifications are done.
    TSocket Connected(const RawListener& listener, RawFd& peer) {
        // FD_WRITE is recorded after FD_CONNECT, so once it has arrived both are in the recorder.
        // Tests built on this helper therefore start with an FD_WRITE count of 1.
        const TSocket s = StartConnect(listener.Port());
        peer = listener.Accept();
        EXPECT_TRUE(RunUntil([&] { return recorder.Has(s, FD_WRITE); }));
        return s;
    }

    // Reads 100-byte chunks until recv returns 0 (end of stream) or SOCKET_ERROR (for example
    // would-block on a selected socket). Callers can check WSAGetLastError afterwards to tell the
    // two apart.
    std::string ReceiveAll(TSocket s) {
        std::string got;
        char chunk[100];
        int n;
        while ((n = ws::recv(s, chunk, sizeof chunk, 0)) > 0) {
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Returns the number of bytes one recv could return now, through FIONREAD. count starts at 0,
    // so a failed call reads as empty as well as failing the expectation.
    std::uint32_t Waiting(TSocket s) {
        std::uint32_t count = 0;
        EXPECT_EQ(ws::ioctlsocket(s, FIONREAD_, &count), 0);
        return count;
    }

    // Members are destroyed in reverse order of declaration, so the recorder goes before the
    // library it receives messages from.
    PosixLibrary library;
    Recorder recorder;

private:
    // Holds only handles from Open. Sockets created directly with ws::socket are not closed by the
    // fixture.
    std::vector<TSocket> open_;
};

// The peer writes and closes straight away, before any message is pumped. The recorder must still
// list connect, write, read and close in that order, each with error 0.
TEST_F(PosixSocketTest, ConnectDataAndPeerCloseArriveInOrder) {
    RawListener listener;
    const TSocket s = StartConnect(listener.Port());
    RawFd peer = listener.Accept();
    peer.Write("hello");
    peer.Close();

    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_CLOSE); }));
    const std::vector<Notification> expected = {
        {s, FD_CONNECT, 0}, {s, FD_WRITE, 0}, {s, FD_READ, 0}, {s, FD_CLOSE, 0}};
    EXPECT_EQ(recorder.For(s), expected);

    char buf[16];
    // The five bytes can still be read after FD_CLOSE has been reported. The close only marks the
    // end, and the recv after the data returns 0.
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), 0) << "end of stream once the data is read";
}

// Connects to a port with no listener, so the attempt is refused.
TEST_F(PosixSocketTest, RefusedConnectReportsOnlyFdConnectWithConnectionRefused) {
    const TSocket s = StartConnect(UnusedPort());
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_CONNECT); }));
    // Settle runs after the wait so that the exact list below also covers anything that would
    // arrive after FD_CONNECT.
    Settle();
    const std::vector<Notification> expected = {{s, FD_CONNECT, WSAECONNREFUSED}};
    EXPECT_EQ(recorder.For(s), expected);

    char buf[4];
    // After a refusal the socket counts as never connected, so both send and recv fail with
    // WSAENOTCONN rather than a refusal code.
    EXPECT_EQ(ws::send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTCONN);
}

TEST_F(PosixSocketTest, OneReadNotificationAtATimeUntilReceiveReenablesIt) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);

    // The first 1000 bytes trigger FD_READ. The 500 bytes written after it must not trigger a
    // second one until a recv happens.
    peer.Write(std::string(1000, 'a'));
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_READ); }));
    peer.Write(std::string(500, 'b'));
    // Waiting at 1500 shows the second write has reached the socket, so the count check below does
    // not race the data.
    ASSERT_TRUE(RunUntil([&] { return Waiting(s) == 1500; }));
    Settle();
    EXPECT_EQ(recorder.Count(s, FD_READ), 1) << "no second FD_READ before a recv";

    char buf[10];
    // Reading 10 of the 1500 bytes leaves 1490 unread, which re-enables FD_READ and produces a
    // second notification.
    ASSERT_EQ(ws::recv(s, buf, sizeof buf, 0), 10);
    ASSERT_TRUE(RunUntil([&] { return recorder.Count(s, FD_READ) == 2; }))
        << "data left after a recv is announced again";

    // 1500 - 10 = 1490. ReceiveAll stops on would-block rather than end of stream because the peer
    // is still open.
    EXPECT_EQ(ReceiveAll(s).size(), 1490u);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
    Settle();
    // The socket was drained down to would-block, so no further FD_READ may be posted even though
    // the recvs re-enabled it.
    EXPECT_EQ(recorder.Count(s, FD_READ), 2) << "a drained socket gets no stale FD_READ";
}

TEST_F(PosixSocketTest, ReceiveLoopDrainsABurstInSmallReads) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    std::string sent;
    // Comma-separated counting numbers up to at least 300000 bytes make any lost, repeated or
    // reordered chunk visible in the final comparison.
    for (int i = 0; sent.size() < 300000; ++i) {
        sent += std::to_string(i) + ",";
    }
    std::string got;
    // Runs for each recorded message and ignores those whose lParam carries no FD_READ bit.
    recorder.onMessage = [&](Message& message) {
        if ((message.lParam & FD_READ) == 0) {
            return;
        }
        char chunk[256];
        int n;
        while ((n = ws::recv(s, chunk, sizeof chunk, 0)) > 0) {
            got.append(chunk, static_cast<std::size_t>(n));
            // Stops when nothing is waiting, so the handler never makes a recv that would fail
            // with would-block. Later data is announced by a fresh FD_READ.
            if (Waiting(s) == 0) {
                break;
            }
        }
    };
    peer.Write(sent);
    peer.Close();
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_CLOSE); }));
    // Picks up bytes that arrived after the last handled FD_READ but before FD_CLOSE.
    got += ReceiveAll(s);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 300000-byte strings.
    EXPECT_TRUE(got == sent) << "every byte, in order";
}

TEST_F(PosixSocketTest, WaitingCountIsWhatOneReceiveReturnsAndPeekKeepsIt) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    EXPECT_EQ(Waiting(s), 0u);
    peer.Write(std::string(300, 'x'));
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_READ); }));

    char buf[1000];
    // 300 bytes written, 100 received, so 200 should remain.
    ASSERT_EQ(ws::recv(s, buf, 100, 0), 100);
    EXPECT_EQ(Waiting(s), 200u);
    // MSG_PEEK copies 10 bytes without consuming them.
    ASSERT_EQ(ws::recv(s, buf, 10, MSG_PEEK_), 10);
    EXPECT_EQ(Waiting(s), 200u) << "a peek removes nothing";
    // A 1000-byte buffer receives exactly the 200 that Waiting reported.
    ASSERT_EQ(ws::recv(s, buf, sizeof buf, 0), 200);
    EXPECT_EQ(std::string(buf, 200), std::string(200, 'x'));

    // Bytes still in the kernel count as well, before the loop has read them ahead.
    peer.Write(std::string(50, 'y'));
    // Once all 50 bytes are counted, the next recv must return exactly the counted amount.
    ASSERT_TRUE(RunUntil([&] { return Waiting(s) == 50; }));
    const std::uint32_t counted = Waiting(s);
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), static_cast<int>(counted));
    EXPECT_EQ(Waiting(s), 0u);
}

TEST_F(PosixSocketTest, WriteNotificationFollowsAStalledSendOnceThePeerReads) {
    RawListener listener(4096);
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    // Exactly one FD_WRITE after connecting, so any later increase comes from the stall ending.
    ASSERT_EQ(recorder.Count(s, FD_WRITE), 1);

    const std::string block(65536, 'z');
    std::size_t sent = 0;
    // Sends 64 KiB blocks until send fails. Would-block is the only failure accepted, so sent
    // totals everything the stack took.
    for (;;) {
        const int n = ws::send(s, block.data(), static_cast<int>(block.size()), 0);
        if (n == SOCKET_ERROR) {
            ASSERT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    Settle();
    EXPECT_EQ(recorder.Count(s, FD_WRITE), 1) << "nothing is writable while the peer stalls";

    std::size_t drained = 0;
    char chunk[65536];
    // The peer reads raw data until it has taken every accepted byte, which frees room to send
    // again.
    while (drained < sent) {
        const ssize_t n = ::recv(peer.get(), chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        drained += static_cast<std::size_t>(n);
    }
    // A second FD_WRITE appears only once space opens after the would-block failure. The short
    // send afterwards then succeeds.
    ASSERT_TRUE(RunUntil([&] { return recorder.Count(s, FD_WRITE) == 2; }));
    EXPECT_EQ(ws::send(s, "more", 4, 0), 4);
}

// An 8 MiB send exceeds what the stack takes at once, so it returns a short count instead of
// failing.
TEST_F(PosixSocketTest, PartialSendAlsoRearmsTheWriteNotification) {
    RawListener listener(4096);
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    const std::string huge(8 * 1024 * 1024, 'q');
    const int taken = ws::send(s, huge.data(), static_cast<int>(huge.size()), 0);
    ASSERT_GT(taken, 0);
    ASSERT_LT(taken, static_cast<int>(huge.size()));

    std::size_t drained = 0;
    char chunk[65536];
    while (drained < static_cast<std::size_t>(taken)) {
        const ssize_t n = ::recv(peer.get(), chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        drained += static_cast<std::size_t>(n);
    }
    // There was no would-block failure here, yet the short send alone rearmed FD_WRITE once the
    // peer drained it.
    EXPECT_TRUE(RunUntil([&] { return recorder.Count(s, FD_WRITE) == 2; }));
}

TEST_F(PosixSocketTest, PeerResetGivesCloseWithConnectionResetAndSendDoesNotRaiseSigpipe) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    peer.Reset();
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_CLOSE); }));
    // The last notification after the reset is FD_CLOSE carrying WSAECONNRESET instead of 0.
    EXPECT_EQ(recorder.For(s).back(), (Notification{s, FD_CLOSE, WSAECONNRESET}));

    char buf[8];
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAECONNRESET);
    // Every send after the reset fails with WSAECONNRESET. An unhandled SIGPIPE would end the
    // process by default, so completing three tries shows it is not raised.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ws::send(s, "x", 1, 0), SOCKET_ERROR);
        EXPECT_EQ(ws::WSAGetLastError(), WSAECONNRESET);
    }
}

TEST_F(PosixSocketTest, LingerPairWithZeroSecondsMakesTheCloseAbortive) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    // Linger on with zero seconds.
    const Linger abortive{1, 0};
    ASSERT_EQ(ws::setsockopt(s, SOL_SOCKET_, SO_LINGER_, reinterpret_cast<const char*>(&abortive),
                             sizeof abortive),
              0);
    ASSERT_EQ(ws::closesocket(s), 0);
    char buf[4];
    // The peer's raw recv sees ECONNRESET instead of the 0 of an orderly end, showing the close
    // sent a reset.
    EXPECT_EQ(::recv(peer.get(), buf, sizeof buf, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
}

TEST_F(PosixSocketTest, AcceptNotificationIsReenabledByAccept) {
    const TSocket server = Open();
    // Port 0 lets the system choose. getsockname then reads the chosen port back into address.
    SockAddrIn address = Loopback(0);
    ASSERT_EQ(ws::bind(server, AsSockAddr(address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(ws::getsockname(server, reinterpret_cast<SockAddr*>(&address), &length), 0);
    ASSERT_EQ(ws::listen(server, 5), 0);
    ASSERT_EQ(ws::WSAAsyncSelect(server, recorder.Target(), Recorder::kSocketMsg,
                                 FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE),
              0);

    RawFd first = RawConnect(ws::ntohs(address.sin_port));
    RawFd second = RawConnect(ws::ntohs(address.sin_port));
    // Two connections queue up, yet only one FD_ACCEPT is posted until an accept is made.
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(server, FD_ACCEPT); }));
    Settle();
    EXPECT_EQ(recorder.Count(server, FD_ACCEPT), 1);

    SockAddrIn peer;
    int peerLength = sizeof peer;
    const TSocket one = ws::accept(server, reinterpret_cast<SockAddr*>(&peer), &peerLength);
    ASSERT_NE(one, INVALID_SOCKET);
    // 16 is the size of the IPv4 address layout.
    EXPECT_EQ(peerLength, 16);
    EXPECT_EQ(peer.sin_addr.s_addr_, ws::inet_addr("127.0.0.1"));
    // The accept re-enables FD_ACCEPT, and the connection still queued is announced.
    ASSERT_TRUE(RunUntil([&] { return recorder.Count(server, FD_ACCEPT) == 2; }));
    const TSocket two = ws::accept(server, nullptr, nullptr);
    ASSERT_NE(two, INVALID_SOCKET);
    // Null address and length pointers are accepted. With the queue empty, the third accept fails
    // with would-block.
    EXPECT_EQ(ws::accept(server, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);

    // An accepted socket reports itself writable once selected, then data and the close.
    ASSERT_EQ(ws::WSAAsyncSelect(one, recorder.Target(), Recorder::kSocketMsg, kAllEvents), 0);
    first.Write("hi");
    first.Close();
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(one, FD_CLOSE); }));
    // An accepted socket has no FD_CONNECT. It starts with FD_WRITE as soon as it is selected.
    const std::vector<Notification> expected = {
        {one, FD_WRITE, 0}, {one, FD_READ, 0}, {one, FD_CLOSE, 0}};
    EXPECT_EQ(recorder.For(one), expected);
    EXPECT_EQ(ws::closesocket(one), 0);
    EXPECT_EQ(ws::closesocket(two), 0);
}

TEST_F(PosixSocketTest, EmptySelectionPausesAndANewSelectionReportsWhatIsWaiting) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    // A zero message and an empty mask pause notifications without closing the socket.
    ASSERT_EQ(ws::WSAAsyncSelect(s, recorder.Target(), 0, 0), 0);
    peer.Write("while paused");
    peer.Close();
    Settle();
    EXPECT_FALSE(recorder.Has(s, FD_READ));
    EXPECT_FALSE(recorder.Has(s, FD_CLOSE));

    // Selecting again reports the data and the close that happened while paused.
    ASSERT_EQ(ws::WSAAsyncSelect(s, recorder.Target(), Recorder::kSocketMsg, kAllEvents), 0);
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(s, FD_CLOSE); }));
    EXPECT_EQ(recorder.For(s).back(), (Notification{s, FD_CLOSE, 0}));
    EXPECT_TRUE(recorder.Has(s, FD_READ));
    EXPECT_EQ(ReceiveAll(s), "while paused");
}

TEST_F(PosixSocketTest, ClosedSocketsAreForgottenAndHandlesNotReused) {
    const TSocket first = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_EQ(ws::closesocket(first), 0);
    // Closing twice fails with WSAENOTSOCK because the handle has already been dropped, and recv
    // on it fails the same way.
    EXPECT_EQ(ws::closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTSOCK);
    char buf[4];
    EXPECT_EQ(ws::recv(first, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTSOCK);
    const TSocket second = Open();
    // A socket created later receives a different handle value.
    EXPECT_NE(second, first);
}

TEST_F(PosixSocketTest, MisuseGivesTheLibraryErrorCodes) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    const SockAddrIn address = Loopback(listener.Port());
    EXPECT_EQ(ws::connect(s, AsSockAddr(address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEISCONN);
    // Length 8 is shorter than the 16-byte address layout, so connect fails with WSAEFAULT.
    EXPECT_EQ(ws::connect(s, AsSockAddr(address), 8), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEFAULT) << "address too short";

    const TSocket fresh = Open();
    EXPECT_EQ(ws::send(fresh, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAENOTCONN);
    const int on = 1;
    // An option name the library does not know is rejected, and its error code is checked as a raw
    // number.
    EXPECT_EQ(ws::setsockopt(fresh, SOL_SOCKET_, 0x7777, reinterpret_cast<const char*>(&on), 4),
              SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), 10042);
    // SO_LINGER_ needs a full Linger structure, so a 2-byte length gives WSAEFAULT.
    EXPECT_EQ(ws::setsockopt(fresh, SOL_SOCKET_, SO_LINGER_, reinterpret_cast<const char*>(&on), 2),
              SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEFAULT);
    std::uint32_t count = 0;
    // An unknown ioctl command gives WSAEINVAL.
    EXPECT_EQ(ws::ioctlsocket(fresh, 0x1234, &count), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEINVAL);

    const TSocket taken = Open();
    SockAddrIn used = Loopback(listener.Port());
    // Binding without reuse to the port the listener holds fails with WSAEADDRINUSE.
    EXPECT_EQ(ws::bind(taken, AsSockAddr(used), sizeof used), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEADDRINUSE);

    constexpr int AF_NETBIOS_ = 17; // a family the library does not offer
    EXPECT_EQ(ws::socket(AF_NETBIOS_, SOCK_STREAM_, 0), INVALID_SOCKET);
    EXPECT_EQ(ws::WSAGetLastError(), 10047);
}

TEST_F(PosixSocketTest, AddressesReadBackInTheSixteenByteLayout) {
    RawListener listener;
    RawFd peer;
    const TSocket s = Connected(listener, peer);
    SockAddrIn address;
    int length = sizeof address;
    ASSERT_EQ(ws::getpeername(s, reinterpret_cast<SockAddr*>(&address), &length), 0);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(address.sin_family, AF_INET_);
    EXPECT_EQ(ws::ntohs(address.sin_port), listener.Port());
    EXPECT_STREQ(ws::inet_ntoa(address.sin_addr), "127.0.0.1");
    ASSERT_EQ(ws::getsockname(s, reinterpret_cast<SockAddr*>(&address), &length), 0);
    EXPECT_NE(address.sin_port, 0);

    // 15 is one byte short of the 16-byte layout, so getsockname refuses with WSAEFAULT instead of
    // truncating.
    length = 15;
    EXPECT_EQ(ws::getsockname(s, reinterpret_cast<SockAddr*>(&address), &length), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEFAULT);
}

TEST_F(PosixSocketTest, BlockingConnectBeforeAnySelection) {
    RawListener listener;
    const TSocket s = Open();
    const SockAddrIn address = Loopback(listener.Port());
    ASSERT_EQ(ws::connect(s, AsSockAddr(address), sizeof address), 0);
    RawFd peer = listener.Accept();
    // With no selection the socket blocks, but FIONREAD still returns at once when nothing is
    // there.
    EXPECT_EQ(Waiting(s), 0u) << "counting never waits, also on a blocking socket";
    peer.Write("ab");
    ASSERT_TRUE(RunUntil([&] { return Waiting(s) == 2; }));
    char buf[3];
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), 2);
    EXPECT_EQ(Waiting(s), 0u);
    peer.Write("abc");
    // The blocking recv waits until "abc" arrives, and the 3-byte buffer takes all of it.
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), 3) << "a blocking read waits for the data";
    peer.Close();
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), 0);
    EXPECT_EQ(Waiting(s), 0u) << "after the peer's end";

    const TSocket refused = Open();
    const SockAddrIn nobody = Loopback(UnusedPort());
    // A blocking connect reports the refusal directly from connect rather than through a
    // notification.
    EXPECT_EQ(ws::connect(refused, AsSockAddr(nobody), sizeof nobody), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAECONNREFUSED);
}

TEST_F(PosixSocketTest, DatagramsTravelWithTheirSenderAddress) {
    const TSocket receiver = Open(SOCK_DGRAM_);
    SockAddrIn address = Loopback(0);
    ASSERT_EQ(ws::bind(receiver, AsSockAddr(address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(ws::getsockname(receiver, reinterpret_cast<SockAddr*>(&address), &length), 0);
    ASSERT_EQ(ws::WSAAsyncSelect(receiver, recorder.Target(), Recorder::kSocketMsg, kAllEvents), 0);

    const TSocket sender = Open(SOCK_DGRAM_);
    ASSERT_EQ(ws::sendto(sender, "ping", 4, 0, AsSockAddr(address), sizeof address), 4);
    ASSERT_TRUE(RunUntil([&] { return recorder.Has(receiver, FD_READ); }));
    // A datagram socket's first notification is FD_WRITE, posted before FD_READ.
    EXPECT_EQ(recorder.For(receiver).front(), (Notification{receiver, FD_WRITE, 0}))
        << "a datagram socket is writable from the start";

    char buf[16];
    SockAddrIn from;
    int fromLength = sizeof from;
    ASSERT_EQ(
        ws::recvfrom(receiver, buf, sizeof buf, 0, reinterpret_cast<SockAddr*>(&from), &fromLength),
        4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(from.sin_addr.s_addr_, ws::inet_addr("127.0.0.1"));
    // With no second datagram queued, recvfrom fails with would-block, and null address pointers
    // are accepted.
    EXPECT_EQ(ws::recvfrom(receiver, buf, sizeof buf, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEWOULDBLOCK);
}

} // namespace
} // namespace corvex::net::posixtest
