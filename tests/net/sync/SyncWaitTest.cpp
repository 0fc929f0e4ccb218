// Waiting for a flag that an event handler sets, with a time limit and the quit request.

#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::LoopbackListener;
using test::Settle;

TEST(SyncWaitTest, AFlagAlreadySetReturnsAtOnceWithoutHandlingEvents) {
    ConnectedPair pair;
    pair.socket.CloseLater();
    // The flag is true already, so WaitForFlag returns 0 without pumping, and the close posted by
    // CloseLater has not run yet.
    bool done = true;
    EXPECT_EQ(pair.socket.WaitForFlag(done), 0);
    EXPECT_EQ(pair.socket.State(), wsConnected) << "the posted close is still waiting";
    Settle();
    EXPECT_EQ(pair.socket.State(), wsClosed);
}

TEST(SyncWaitTest, RunAndWaitClearsTheFlagAndWaitsForTheEventThatSetsIt) {
    LoopbackListener listener;
    TUSocket socket;
    bool connected = true;
    bool clearedBeforeTheCall = false;
    socket.OnSessionConnected = [&](TCustomUSocket&, std::uint16_t error) {
        connected = error == 0;
    };
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    // RunAndWait clears connected before the action and waits until OnSessionConnected sets it
    // again; clearedBeforeTheCall records the value the action saw.
    const int result = socket.RunAndWait(
        [&] {
            clearedBeforeTheCall = !connected;
            socket.Connect();
        },
        connected);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(clearedBeforeTheCall);
    EXPECT_EQ(socket.State(), wsConnected);
}

TEST(SyncWaitTest, WaitsForDataWithoutATimeLimit) {
    ConnectedPair pair;
    std::string received;
    bool arrived = false;
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        received += sender.ReceiveStr();
        // The flag turns true only once all of "ready" is gathered, since the bytes may arrive in
        // pieces.
        arrived = received == "ready";
    };
    // The default of 0 means the wait below has no time limit.
    EXPECT_EQ(pair.socket.SyncTimeout(), 0);
    EXPECT_EQ(pair.socket.RunAndWait([&] { pair.peer.SendAll("ready"); }, arrived), 0);
    EXPECT_EQ(received, "ready");
}

TEST(SyncWaitTest, TheTimeLimitGivesUp) {
    TUSocket socket;
    socket.SetSyncTimeout(30);
    bool never = false;
    EXPECT_EQ(socket.WaitForFlag(never), SyncWaitGivenUp);
    EXPECT_FALSE(never);
}

TEST(SyncWaitTest, AQuitMetByTheSocketsOwnPumpEndsThisAndEveryLaterWait) {
    EventLoop& loop = EventLoop::Current();
    TUSocket socket;
    // With its own pump the socket meets the quit posted below; QuitSeen stays set, so the second
    // wait at the end gives up as well.
    socket.SetMultiThreaded(true);
    loop.PostTask([&] { loop.Quit(); });
    bool never = false;
    EXPECT_EQ(socket.WaitForFlag(never), SyncWaitGivenUp);
    EXPECT_TRUE(socket.QuitSeen());
    EXPECT_FALSE(loop.QuitRequested()) << "the pump swallows the quit request";
    EXPECT_EQ(socket.WaitForFlag(never), SyncWaitGivenUp);
}

TEST(SyncWaitTest, AQuitRequestForTheLoopEndsTheWait) {
    EventLoop& loop = EventLoop::Current();
    TUSocket socket;
    loop.PostTask([&] { loop.Quit(); });
    bool never = false;
    EXPECT_EQ(socket.WaitForFlag(never), SyncWaitGivenUp);
    EXPECT_FALSE(socket.QuitSeen());
    EXPECT_TRUE(loop.QuitRequested());
    // Clears the request left on the loop so later waits on this thread are not ended by it.
    loop.ClearQuit();
}

} // namespace
} // namespace corvex::net
