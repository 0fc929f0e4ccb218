// The provider's handles after repeated use: a handle used a moment ago is no longer
// taken once it is closed, on any thread or by the last clean-up; small reads through a
// read-ahead that fills up and drains again lose nothing and keep the notifications going.

#include "net/binding/SocketBinding.h"
#include "support/PosixTestSupport.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace corvex::net::posixtest {
namespace {

// Waiting reads the byte count pending on a handle through ioctlsocket with FIONREAD_, and
// ExpectGone checks that recv and that same ioctlsocket both fail with one given code. The first
// three tests use a fresh handle, close it or clean the library up in different orders, and expect
// ExpectGone's code; the others connect handles to a RawListener, register kReadAndClose with
// WSAAsyncSelect so a Recorder gets the notifications, and run the loop through RunUntil while
// reading in small chunks.
constexpr long kReadAndClose = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;

std::uint32_t Waiting(TSocket s) {
    std::uint32_t count = 0;
    // On failure the EXPECT is recorded and count stays 0.
    EXPECT_EQ(ws::ioctlsocket(s, FIONREAD_, &count), 0);
    return count;
}

// Both calls a receive loop makes fail on s with code.
void ExpectGone(TSocket s, int code) {
    char buf[4];
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), code);
    std::uint32_t count = 0;
    EXPECT_EQ(ws::ioctlsocket(s, FIONREAD_, &count), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), code);
}

TEST(PosixHandleReuseTest, HandleJustUsedHereIsGoneOnceAnotherThreadClosesIt) {
    PosixLibrary library;
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    // Uses the handle on this thread just before the close, which is the case under test.
    EXPECT_EQ(Waiting(s), 0u);
    int closed = SOCKET_ERROR;
    std::thread([&] { closed = ws::closesocket(s); }).join();
    ASSERT_EQ(closed, 0);
    ExpectGone(s, WSAENOTSOCK);
}

TEST(PosixHandleReuseTest, HandleAnotherThreadUsedLastIsGoneThereOnceClosedHere) {
    PosixLibrary library;
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    bool usedThere = false;
    bool closedHere = false;
    std::mutex mutex;
    std::condition_variable changed;
    // The handshake orders the steps: the other thread uses s first, the main thread closes it
    // only after that, and the other thread checks it only after the close.
    std::thread other([&] {
        Waiting(s);
        std::unique_lock lock(mutex);
        usedThere = true;
        changed.notify_all();
        changed.wait(lock, [&] { return closedHere; });
        ExpectGone(s, WSAENOTSOCK);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return usedThere; });
        EXPECT_EQ(ws::closesocket(s), 0);
        closedHere = true;
        changed.notify_all();
    }
    other.join();
}

TEST(PosixHandleReuseTest, HandleJustUsedReportsNotInitialisedAfterTheLastCleanup) {
    PosixLibrary library;
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(Waiting(s), 0u);
    ASSERT_EQ(ws::WSACleanup(), 0);
    // After the cleanup a call on the old handle reports WSANOTINITIALISED; after a new WSAStartup
    // the same value is simply not a socket.
    ExpectGone(s, WSANOTINITIALISED);
    WSAData data;
    ASSERT_EQ(ws::WSAStartup(0x0101, &data), 0);
    ExpectGone(s, WSAENOTSOCK);
}

TEST(PosixHandleReuseTest, EachHandleOfTwoUsedInTurnReadsItsOwnBytes) {
    PosixLibrary library;
    RawListener listener;
    Recorder recorder;
    TSocket sockets[2];
    RawFd peers[2];
    for (int i = 0; i < 2; ++i) {
        sockets[i] = ws::socket(AF_INET_, SOCK_STREAM_, 0);
        ASSERT_EQ(
            ws::WSAAsyncSelect(sockets[i], recorder.Target(), Recorder::kSocketMsg, kReadAndClose),
            0);
        const SockAddrIn address = Loopback(listener.Port());
        ws::connect(sockets[i], AsSockAddr(address), sizeof address);
        peers[i] = listener.Accept();
        // Each peer sends 1000 bytes of its own letter, 'a' for the first and 'b' for the second.
        peers[i].Write(std::string(1000, static_cast<char>('a' + i)));
    }
    ASSERT_TRUE(
        RunUntil([&] { return Waiting(sockets[0]) == 1000 && Waiting(sockets[1]) == 1000; }));
    std::string got[2];
    char chunk[10];
    // 100 rounds of 10 bytes read exactly the 1000 each peer sent, alternating between the two
    // handles.
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 2; ++i) {
            const int n = ws::recv(sockets[i], chunk, sizeof chunk, 0);
            ASSERT_GT(n, 0);
            got[i].append(chunk, static_cast<std::size_t>(n));
        }
    }
    EXPECT_EQ(got[0], std::string(1000, 'a'));
    EXPECT_EQ(got[1], std::string(1000, 'b'));
    for (const TSocket s : sockets) {
        ws::closesocket(s);
    }
}

struct SmallReads {
    const char* name;
    int chunk;
    bool drain; // read until nothing waits, or one read per notification
};

std::ostream& operator<<(std::ostream& out, const SmallReads& reads) {
    return out << reads.name;
}

class PosixSmallReadsTest : public ::testing::TestWithParam<SmallReads> {};

// Well beyond the read-ahead, so it fills up, stops reading the socket and starts again.
TEST_P(PosixSmallReadsTest, EveryByteArrivesInOrderBeforeTheClose) {
    const SmallReads reads = GetParam();
    PosixLibrary library;
    RawListener listener;
    Recorder recorder;
    const TSocket s = ws::socket(AF_INET_, SOCK_STREAM_, 0);
    ASSERT_EQ(ws::WSAAsyncSelect(s, recorder.Target(), Recorder::kSocketMsg, kReadAndClose), 0);
    const SockAddrIn address = Loopback(listener.Port());
    ws::connect(s, AsSockAddr(address), sizeof address);
    RawFd peer = listener.Accept();

    std::string sent;
    // Numbers with separators, 0;1;2;..., until at least 300000 bytes, so a lost, doubled or
    // reordered chunk shows in the comparison.
    for (int i = 0; sent.size() < 300000; ++i) {
        sent += std::to_string(i) + ";";
    }
    std::string got;
    std::string chunk(static_cast<std::size_t>(reads.chunk), '\0');
    const auto read = [&] {
        const int n = ws::recv(s, chunk.data(), reads.chunk, 0);
        if (n > 0) {
            got.append(chunk.data(), static_cast<std::size_t>(n));
        }
        return n;
    };
    recorder.onMessage = [&](Message& message) {
        if ((message.lParam & FD_READ) == 0) {
            return;
        }
        // read() comes first, so each notification reads at least once; when draining it goes on
        // while FIONREAD_ reports bytes, otherwise the next read waits for the next notification.
        while (read() > 0 && reads.drain && Waiting(s) > 0) {
        }
    };
    std::thread writer([&] {
        // Writing on its own thread lets the loop read while the 300000 bytes go out.
        peer.Write(sent);
        peer.Close();
    });
    const bool closed = RunUntil([&] { return recorder.Has(s, FD_CLOSE); });
    // Joined before the ASSERT so a failed wait does not destroy a joinable std::thread, which
    // would call std::terminate.
    writer.join();
    ASSERT_TRUE(closed);
    // What the close overtook is still there, then the orderly end.
    int last;
    while ((last = read()) > 0) {
    }
    // 0 is the orderly end after the peer's close, not SOCKET_ERROR.
    EXPECT_EQ(last, 0);
    // EXPECT_TRUE on the comparison prints only the two sizes on failure rather than both strings.
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
    ws::closesocket(s);
}

// The name lambda uses each row's name for the generated test names.
INSTANTIATE_TEST_SUITE_P(Reads, PosixSmallReadsTest,
                         ::testing::Values(SmallReads{"OneByteDrained", 1, true},
                                           SmallReads{"ChunkDrained", 256, true},
                                           SmallReads{"ChunkPerNotification", 256, false},
                                           SmallReads{"PageDrained", 4096, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::net::posixtest
