// Closing with a linger time while the peer has not taken what was sent: the close waits for
// the peer without holding up the loop, and still ends, either when the peer has taken
// everything or when the linger time has run out.

#include "support/USocketTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace corvex::net {
namespace {

using test::EventLog;
using test::kPatience;
using test::LoopbackListener;
using test::RawConnection;
using test::RunUntil;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Far more than the system buffers of both sides hold while the peer does not read.
constexpr int kFlood = 8 * 1024 * 1024;

// Reads until the stream ends: 0 for an orderly end, else the error that ended it.
int DrainToEnd(RawConnection& peer) {
    const auto end = Clock::now() + kPatience;
    std::vector<char> chunk(64 * 1024);
    while (Clock::now() < end) {
        const ssize_t got = ::recv(peer.Fd(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got == 0)
            return 0;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        if (got < 0) {
            pollfd readable{peer.Fd(), POLLIN, 0};
            ::poll(&readable, 1, 100);
        }
    }
    return ETIMEDOUT;
}

// Takes what has arrived, without waiting.
void TakeArrived(RawConnection& peer) {
    char chunk[64 * 1024];
    while (::recv(peer.Fd(), chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
}

// What the loop did while a close ran: timer ticks and tasks posted from them (those may
// still wait in the loop after the count is gone).
class LoopActivity {
public:
    LoopActivity() {
        timer_ = loop_.StartTimer(10ms, [this] {
            const auto now = Clock::now();
            longestGap_ = std::max(longestGap_, now - lastTick_);
            lastTick_ = now;
            ++ticks;
            loop_.PostTask([tasks = tasks] { ++*tasks; });
            if (onTick)
                onTick();
        });
    }
    ~LoopActivity() { loop_.StopTimer(timer_); }
    LoopActivity(const LoopActivity&) = delete;
    LoopActivity& operator=(const LoopActivity&) = delete;

    // The longest time without a tick, up to now.
    Clock::duration LongestStill() const { return std::max(longestGap_, Clock::now() - lastTick_); }

    int ticks = 0;
    const std::shared_ptr<int> tasks = std::make_shared<int>(0);
    std::function<void()> onTick;

private:
    EventLoop& loop_ = EventLoop::Current();
    TimerId timer_ = 0;
    Clock::time_point lastTick_ = Clock::now();
    Clock::duration longestGap_{};
};

// A connected socket with the given linger setting whose peer (a small reader) reads nothing
// until told, and far more queued to send than the system takes.
class LingeringSession {
public:
    LingeringSession(TSocketLingerOnOff onOff, int seconds) : listener_(4096) {
        socket = std::make_unique<TUSocket>();
        log.Attach(*socket);
        socket->SetLingerOnOff(onOff);
        socket->SetLingerTimeout(seconds);
        socket->SetAddr("127.0.0.1");
        socket->SetPort(listener_.PortText());
        socket->Connect();
        peer = listener_.Accept();
        connected = RunUntil([&] { return socket->State() == wsConnected; });
        const std::string flood(kFlood, 'x');
        socket->Send(flood.data(), kFlood);
        log.lines.clear();
    }

    EventLog log;
    std::unique_ptr<TUSocket> socket;
    RawConnection peer;
    bool connected = false;

private:
    LoopbackListener listener_;
};

struct CloseLingerCase {
    const char* name;
    TSocketLingerOnOff onOff;
    int seconds;
    bool waits;   // for the peer, as long as the linger time
    int peerSees; // at the end of the stream: 0 for an orderly end, else the error
};

std::ostream& operator<<(std::ostream& out, const CloseLingerCase& linger) {
    return out << linger.name;
}

class LingerCloseTest : public ::testing::TestWithParam<CloseLingerCase> {};

TEST_P(LingerCloseTest, CloseEndsTheSessionAndTheLoopRunsWhileItWaits) {
    const CloseLingerCase& linger = GetParam();
    LingeringSession session(linger.onOff, linger.seconds);
    ASSERT_TRUE(session.connected);
    LoopActivity activity;

    const auto start = Clock::now();
    session.socket->Close();
    const auto took = Clock::now() - start;
    const auto stillFor = activity.LongestStill();

    EXPECT_EQ(session.log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "SessionClosed 0 in wsClosed"}));
    if (linger.waits) {
        EXPECT_GT(activity.ticks, 0);
        EXPECT_GT(*activity.tasks, 0);
        EXPECT_LT(stillFor, std::chrono::seconds(linger.seconds))
            << "the loop stood still for the linger time";
        EXPECT_GE(took, std::chrono::seconds(linger.seconds));
        EXPECT_LT(took, std::chrono::seconds(linger.seconds) + kPatience);
    } else {
        EXPECT_EQ(activity.ticks, 0);
        EXPECT_EQ(*activity.tasks, 0);
    }
    EXPECT_EQ(DrainToEnd(session.peer), linger.peerSees);
}

INSTANTIATE_TEST_SUITE_P(
    Linger, LingerCloseTest,
    ::testing::Values(CloseLingerCase{"LingerTimeRunsOut", wsLingerOn, 2, true, 0},
                      CloseLingerCase{"LingerOff", wsLingerOff, 2, false, 0},
                      CloseLingerCase{"LingerZeroResets", wsLingerOn, 0, false, ECONNRESET}),
    [](const ::testing::TestParamInfo<CloseLingerCase>& info) { return info.param.name; });

// Long enough that only a broken close would reach it.
constexpr int kLongLinger = 60;

TEST(LingeringCloseTest, PeerTakingEverythingEndsTheWaitBeforeTheLingerTime) {
    LingeringSession session(wsLingerOn, kLongLinger);
    ASSERT_TRUE(session.connected);
    LoopActivity activity;
    activity.onTick = [&] { TakeArrived(session.peer); };

    const auto start = Clock::now();
    session.socket->Close();
    const auto took = Clock::now() - start;

    EXPECT_EQ(session.log.lines,
              (Lines{"ChangeState wsConnected>wsClosed", "SessionClosed 0 in wsClosed"}));
    EXPECT_GT(activity.ticks, 0);
    EXPECT_LT(took, std::chrono::seconds(kLongLinger));
    EXPECT_EQ(DrainToEnd(session.peer), 0);
}

TEST(LingeringCloseTest, DestroyingLeavesTheCloseToTheSystemWithoutRunningTheLoop) {
    LingeringSession session(wsLingerOn, kLongLinger);
    ASSERT_TRUE(session.connected);
    LoopActivity activity;

    const auto start = Clock::now();
    session.socket.reset();
    const auto took = Clock::now() - start;

    EXPECT_EQ(session.log.lines, (Lines{"ChangeState wsConnected>wsClosed"}));
    EXPECT_EQ(activity.ticks, 0);
    EXPECT_LT(took, std::chrono::seconds(kLongLinger));
    EXPECT_EQ(DrainToEnd(session.peer), 0);
}

} // namespace
} // namespace corvex::net
