/*
 * Tests ReverseListener, which accepts connections that servers open to the viewer and hands each
 * one, with a log-on ticket, to OnServer. The fixture answers OnServer by building a Session with
 * its own recording host and control and starting that control on the accepted socket, and it
 * collects every OnStatus line. The tests cover two servers at once, the cap on connections still
 * logging on, a port already in use, and Stop.
 */
#include "viewer/ReverseListener.h"

#include "host/RecordingHost.h"
#include "rfb/ConnectingServer.h"
#include "rfb/Loopback.h"
#include "rfb/ScriptedSession.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvex::viewer::test {
namespace {

using namespace std::chrono_literals;

// A connection that says nothing after it is made: its log-on never ends.
class SilentServer {
public:
    // Connects on loopback and then sends nothing, so its session never finishes logging on and
    // keeps a place in the limit.
    explicit SilentServer(int port)
        : fd_(support::ConnectToLoopback(static_cast<std::uint16_t>(port))) {}
    // Whether the viewer closed the connection (the end of the stream arrives).
    bool ClosedByViewer() const {
        std::uint8_t byte = 0;
        // A failed one-byte read within 30 seconds counts as closed; the read blocks, so callers
        // run it on its own thread.
        return !support::ReceiveExactly(fd_.get(), &byte, 1, 30s);
    }

private:
    support::UniqueFd fd_;
};

// The listener with a control for every server that connects, as the program has a window
// for each.
class ReverseListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ticket is kept with its session; dropping it, as the limit test does, frees a place
        // for the next connection.
        listener_.OnServer = [this](AcceptedSocket connection,
                                    ReverseListener::LogOnTicket ticket) {
            auto& session = sessions_.emplace_back(std::make_unique<Session>());
            session->ticket = std::move(ticket);
            session->control.ConnectAccepted(std::move(connection));
        };
        listener_.OnStatus = [this](const std::string& text) { status_.push_back(text); };
        // Port 0 lets the system choose a free port, read back through Port(); nullopt means
        // listening started.
        ASSERT_EQ(listener_.Listen(0), std::nullopt);
        ASSERT_TRUE(listener_.Listening());
    }

    struct Session {
        RecordingHost host;
        TCorvexVNCViewer control{host};
        ReverseListener::LogOnTicket ticket;
    };

    ReverseListener listener_;
    // unique_ptr keeps each Session in place while sessions_ grows, so its host and control are
    // never moved.
    std::vector<std::unique_ptr<Session>> sessions_;
    std::vector<std::string> status_;
};

TEST_F(ReverseListenerTest, TwoServersConnectingMakeTwoSessions) {
    const support::ConnectingServer first(listener_.Port(), 32, 16, "first");
    const support::ConnectingServer second(listener_.Port(), 48, 16, "second");
    ASSERT_TRUE(PumpUntil([&] {
        return sessions_.size() == 2 && sessions_[0]->control.SessionRunning() &&
               sessions_[1]->control.SessionRunning();
    }));
    std::vector<std::pair<std::string, int>> desktops;
    for (const auto& session : sessions_)
        desktops.emplace_back(session->control.HostName(), session->control.FrameWidth());
    // Sorted because the two connections may be accepted in either order.
    std::ranges::sort(desktops);
    EXPECT_EQ(desktops, (std::vector<std::pair<std::string, int>>{{"first", 32}, {"second", 48}}));
    EXPECT_TRUE(listener_.Listening());
}

// Connections nobody asked for cannot pile up: while the most allowed are logging on, another
// is closed at once; once one of them is done, the next is taken again.
TEST_F(ReverseListenerTest, ConnectionsBeyondTheLoggingOnLimitAreClosed) {
    std::vector<std::unique_ptr<SilentServer>> waiting;
    for (int i = 0; i < ReverseListener::MaxLoggingOn; ++i)
        waiting.push_back(std::make_unique<SilentServer>(listener_.Port()));
    // Every place in the log-on limit is now held by a silent server.
    ASSERT_TRUE(PumpUntil([&] { return listener_.LoggingOn() == ReverseListener::MaxLoggingOn; }));

    const SilentServer refused(listener_.Port());
    std::atomic<bool> closed{false};
    // The read blocks until the viewer closes the socket, so it runs on a thread while this one
    // pumps events for the listener.
    std::thread reader([&] { closed = refused.ClosedByViewer(); });
    EXPECT_TRUE(PumpUntil([&] { return !status_.empty(); }));
    reader.join();
    EXPECT_TRUE(closed);
    // The refused connection makes no session and leaves exactly one status line.
    EXPECT_EQ(status_, std::vector<std::string>{
                           "A server's connection was refused: 4 others are still logging on"});
    EXPECT_EQ(sessions_.size(), static_cast<std::size_t>(ReverseListener::MaxLoggingOn));

    // Dropping the first ticket frees a place, so the next connection is taken: the count is back
    // at the limit with one more session.
    sessions_.front()->ticket.reset();
    const SilentServer taken(listener_.Port());
    EXPECT_TRUE(PumpUntil([&] { return listener_.LoggingOn() == ReverseListener::MaxLoggingOn; }));
    EXPECT_EQ(sessions_.size(), static_cast<std::size_t>(ReverseListener::MaxLoggingOn) + 1);
}

TEST_F(ReverseListenerTest, APortInUseIsRefusedWithTheReason) {
    ReverseListener second;
    // A second listener on the same port fails, returning text built from the port and the
    // system's error message.
    EXPECT_EQ(second.Listen(listener_.Port()), "Cannot listen on port " +
                                                   std::to_string(listener_.Port()) +
                                                   ": Address already in use");
    EXPECT_FALSE(second.Listening());
}

TEST_F(ReverseListenerTest, StoppedItTakesNoMoreConnections) {
    const int port = listener_.Port();
    listener_.Stop();
    EXPECT_FALSE(listener_.Listening());
    // Once stopped, connecting to the old port throws, as nothing accepts there any more.
    EXPECT_THROW(support::ConnectToLoopback(static_cast<std::uint16_t>(port)), std::exception);
}

} // namespace
} // namespace corvex::viewer::test
