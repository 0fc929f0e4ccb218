/*
 * Checks the TUSocket send queue. Send cuts the data into blocks of the send block size, writes
 * each block it can inside the call, and raises OnSendData with each block's size. Whatever the
 * kernel will not take stays queued and goes out from the event loop, and DataSent 0 follows once
 * the queue is empty. Most tests first wait for the DataSent 0 that follows the connect and clear
 * the log, so every later line comes from the sends under test. Partial writes to a stalled peer,
 * Flush, a reset found while sending and the urgent flag are also covered.
 */
#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <numeric>
#include <thread>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::LoopbackListener;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

// The letter cycle i * 7 % 26 would repeat every 26 bytes. The i / 251 term moves it by one letter
// every 251 bytes: for example, byte 0 is 'a', byte 1 is 'h' and byte 251 is 'q'.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return data;
}

// The lambda holds log and sizes by reference, so both must outlive every send made through the
// socket.
void LogSends(TCustomUSocket& socket, EventLog& log, std::vector<int>& sizes) {
    socket.OnSendData = [&log, &sizes](TCustomUSocket&, int bytes) {
        sizes.push_back(bytes);
        log.Add("SendData");
    };
}

// With a block size of 10, 25 bytes are written inside Send as blocks of 10, 10 and 5. DataSent
// arrives only later from the loop, after all three SendData lines.
TEST(SendQueueTest, BlocksGoOutOneByOneInsideSendAndDataSentFollowsFromTheLoop) {
    EventLog log;
    ConnectedPair pair(&log);
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    log.lines.clear();
    std::vector<int> sizes;
    LogSends(pair.socket, log, sizes);
    pair.socket.SetSendBlockSize(10);

    const std::string data = Pattern(25);
    EXPECT_EQ(pair.socket.Send(data.data(), static_cast<int>(data.size())), 25);
    EXPECT_EQ(sizes, (std::vector<int>{10, 10, 5}));
    EXPECT_EQ(log.lines, (Lines{"SendData", "SendData", "SendData"}));
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    EXPECT_EQ(log.lines.back(), "DataSent 0");
    EXPECT_EQ(pair.peer.Read(25), data);
}

// A zero-length send writes nothing and raises no SendData, yet DataSent 0 still follows from the
// loop.
TEST(SendQueueTest, SendOfNothingStillRaisesDataSentLater) {
    EventLog log;
    ConnectedPair pair(&log);
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    log.lines.clear();
    EXPECT_EQ(pair.socket.Send("", 0), 0);
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
}

// With blocks of 4, OnSendData first fires after "abcd" while "efgh" is still queued. The peer
// reads "abcdefghXYZ", so data sent from inside the handler goes after the bytes already queued.
// The appended flag keeps the handler from sending again on later blocks.
TEST(SendQueueTest, SendFromOnSendDataKeepsTheStreamInOrder) {
    ConnectedPair pair;
    pair.socket.SetSendBlockSize(4);
    bool appended = false;
    pair.socket.OnSendData = [&](TCustomUSocket& sender, int) {
        if (!appended) {
            appended = true;
            sender.SendStr("XYZ");
        }
    };
    pair.socket.SendStr("abcdefgh");
    EXPECT_EQ(pair.peer.Read(11), "abcdefghXYZ");
}

// The peer reads nothing until every Send has returned. Each Send still reports its full length
// because the unsent bytes are queued.
TEST(SendQueueTest, StalledPeerGetsPartialSendsAndDataSentOnlyAfterTheDrain) {
    LoopbackListener listener(4096);
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    std::vector<int> sizes;
    LogSends(socket, log, sizes);
    socket.SetSendBlockSize(65535);
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    auto peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    log.lines.clear();

    // Far more than the kernel buffers on both sides hold while the peer reads nothing.
    const std::string data = Pattern(16 * 1024 * 1024);
    constexpr std::size_t chunk = 100000;
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const auto len = static_cast<int>(std::min(chunk, data.size() - at));
        ASSERT_EQ(socket.Send(data.data() + at, len), len);
    }
    // The sizes seen so far add up to what was written inside the Send calls. A total below 16 MiB
    // shows that part of the data was left queued. The 0L seed makes the sum a long.
    const long sentInsideSend = std::accumulate(sizes.begin(), sizes.end(), 0L);
    EXPECT_LT(sentInsideSend, static_cast<long>(data.size()));
    Settle();
    EXPECT_FALSE(log.Has("DataSent 0")) << "the queue is not drained while the peer stalls";

    // Reading the whole stream lets the loop drain the queue. Afterwards there must be exactly one
    // DataSent as the last line, the sizes must add up to the full data, and no SendData may
    // report zero bytes.
    const std::string got = peer.Read(data.size());
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "bytes arrive complete and in order";
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0L), static_cast<long>(data.size()));
    EXPECT_EQ(log.Count("DataSent 0"), 1);
    EXPECT_EQ(log.lines.back(), "DataSent 0");
    for (const int size : sizes)
        EXPECT_GT(size, 0);
}

// Flush returns only once the queue is drained, so the peer has to read on another thread. If
// reading waited until Flush returned, Flush could wait forever.
TEST(SendQueueTest, FlushWaitsUntilTheQueueIsDrained) {
    ConnectedPair pair(nullptr, 4096);
    const std::string data = Pattern(8 * 1024 * 1024);
    pair.socket.SendStr(data);
    std::string got;
    std::thread reader([&] { got = pair.peer.ReadBlocking(data.size()); });
    pair.socket.Flush();
    reader.join();
    EXPECT_TRUE(got == data);
}

// The tries bound keeps the loop finite. Sending into the reset connection ends the session: the
// state change is raised before SessionClosed 10054, and Settle confirms that nothing else
// follows.
TEST(SendQueueTest, ResetFoundWhileSendingEndsTheSessionWithItsCode) {
    EventLog log;
    ConnectedPair pair(&log);
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    log.lines.clear();
    pair.peer.Reset();

    const std::string chunk(1000, 'r');
    for (int tries = 0; tries < 10000 && pair.socket.State() == wsConnected; ++tries)
        pair.socket.SendStr(chunk);
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "SessionClosed 10054 in wsClosed"}));
    Settle();
    EXPECT_EQ(log.lines.size(), 2u);
}

// wsSendUrgent sends the byte out of band. The peer reads it with MSG_OOB without blocking, inside
// RunUntil, because the byte may not have arrived yet.
TEST(SendQueueTest, UrgentFlagSendsOutOfBand) {
    ConnectedPair pair;
    pair.socket.SetSendFlags(wsSendUrgent);
    EXPECT_EQ(pair.socket.SendFlags(), wsSendUrgent);
    pair.socket.SendStr("!");
    ASSERT_TRUE(RunUntil([&] {
        char byte = 0;
        return ::recv(pair.peer.Fd(), &byte, 1, MSG_OOB | MSG_DONTWAIT) == 1 && byte == '!';
    }));
    pair.socket.SetSendFlags(wsSendNormal);
    EXPECT_EQ(pair.socket.SendFlags(), wsSendNormal);
}

} // namespace
} // namespace corvex::net
