#include "support/USocketTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::RunUntil;
using test::Settle;
using namespace std::chrono_literals;

constexpr std::size_t kQueued = 4 * 1024 * 1024;
constexpr int kSmallReader = 16 * 1024;

std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(i % 253);
    return data;
}

// Reads in small pieces with a pause after each until everything came or the stream ended.
std::string ReadSlowly(test::RawConnection& peer, std::size_t size) {
    std::string data;
    while (data.size() < size) {
        std::this_thread::sleep_for(1ms);
        const std::string piece =
            peer.ReadBlocking(std::min<std::size_t>(kSmallReader, size - data.size()));
        if (piece.empty())
            break;
        data += piece;
    }
    return data;
}

// The write notification that the loop has queued for the socket is handled while the
// socket is paused; after Resume the socket is still writable and the queue must go out.
TEST(PauseTest, QueueDrainsAfterResumeWhenTheWriteNotificationCameWhilePaused) {
    EventLog log;
    ConnectedPair pair(&log, kSmallReader);
    ASSERT_TRUE(RunUntil([&] { return log.Has("DataSent 0"); }));
    log.lines.clear();

    const std::string data = Pattern(kQueued);
    ASSERT_EQ(pair.socket.Send(data.data(), static_cast<int>(data.size())),
              static_cast<int>(data.size()));
    std::string received;
    std::thread reader([&] { received = ReadSlowly(pair.peer, kQueued); });

    auto& loop = EventLoop::Current();
    const auto writeQueued = [&] {
        return loop.HasPending(pair.socket.NotifyWindow(), MsgSocketEvent);
    };
    const bool caught = RunUntil([&] {
        if (!writeQueued())
            loop.RunOnce(1ms);
        return writeQueued();
    });
    if (caught) {
        pair.socket.Pause();
        Settle();
        pair.socket.Resume();
    }
    const bool sent = RunUntil([&] { return log.Has("DataSent 0"); });
    reader.join();
    ASSERT_TRUE(caught);
    EXPECT_TRUE(sent);
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

} // namespace
} // namespace corvex::net
