#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::RunUntil;
using namespace std::chrono_literals;

constexpr std::size_t kFloodSize = 16 * 1024 * 1024;
constexpr int kReadSize = 4096;

char FloodByte(std::size_t index) {
    return static_cast<char>(index % 251);
}

// Sends kFloodSize bytes without a pause, then closes its side.
void Flood(test::RawConnection& peer) {
    std::string chunk(256 * 1024, '\0');
    for (std::size_t sent = 0; sent < kFloodSize; sent += chunk.size()) {
        for (std::size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = FloodByte(sent + i);
        if (!peer.SendAll(chunk))
            return;
    }
    ::shutdown(peer.Fd(), SHUT_WR);
}

// A reader slower than the peer: the socket always has bytes waiting while the flood lasts.
// It checks every byte against the flood's pattern, so a byte lost or reordered shows.
TEST(FloodTest, ALoopTimerFiresWhileAPeerFloodsTheSocket) {
    ConnectedPair pair;
    std::size_t received = 0;
    std::size_t mismatches = 0;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        char buffer[kReadSize];
        const int got = sender.Receive(buffer, sizeof buffer);
        for (int i = 0; i < got; ++i)
            mismatches += buffer[i] != FloodByte(received + static_cast<std::size_t>(i));
        if (got > 0)
            received += static_cast<std::size_t>(got);
        std::this_thread::sleep_for(100us);
    };
    auto& loop = EventLoop::Current();
    std::size_t receivedWhenTimerFired = 0;
    bool timerFired = false;
    TimerId timer = 0;
    timer = loop.StartTimer(50ms, [&] {
        loop.StopTimer(timer);
        timerFired = true;
        receivedWhenTimerFired = received;
    });

    std::thread flooder([&] { Flood(pair.peer); });
    const bool all = RunUntil([&] { return received == kFloodSize && timerFired; });
    flooder.join();
    ASSERT_TRUE(all) << received << " of " << kFloodSize << " received";
    EXPECT_LT(receivedWhenTimerFired, kFloodSize);
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
} // namespace corvex::net
