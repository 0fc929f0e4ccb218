/*
 * Checks that a socket can be destroyed at awkward moments. It is destroyed by leaving scope while
 * connected, from inside each of its own event handlers (one parameterized case per event), from
 * inside the handler of a refused connect, and after its handler returns via FreeLater.
 * WatchedSocket raises a caller-owned flag in its destructor, so RunUntil can wait for the
 * deletion without touching the freed object. Settle after the deletion runs the loop again, so
 * any event still aimed at the gone socket is handled.
 */
#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>

namespace corvex::net {
namespace {

using test::EventLog;
using test::LoopbackListener;
using test::RawConnection;
using test::RefusingPort;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

// Tells when it is gone.
class WatchedSocket : public TUSocket {
public:
    // The flag is held by reference, so it must outlive the socket.
    explicit WatchedSocket(bool& destroyed) : destroyed_(destroyed) {}
    ~WatchedSocket() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

TEST(LifetimeTest, DestroyingAConnectedSocketClosesItWithoutSessionClosed) {
    LoopbackListener listener;
    EventLog log;
    RawConnection peer;
    {
        TUSocket socket;
        log.Attach(socket);
        socket.SetAddr("127.0.0.1");
        socket.SetPort(listener.PortText());
        socket.Connect();
        peer = listener.Accept();
        ASSERT_TRUE(RunUntil([&] { return socket.State() == wsConnected; }));
        // Clears the log so that only what destruction logs remains.
        log.lines.clear();
    }
    // Destruction moves the socket to wsClosed but raises no SessionClosed.
    EXPECT_EQ(log.lines, Lines{"ChangeState wsConnected>wsClosed"});
    // An empty one-byte read means the peer saw the stream end.
    EXPECT_TRUE(peer.Read(1).empty()) << "the peer sees the connection end";
    Settle();
}

// Each case: arrange for one event to fire on a connected heap socket whose handler
// destroys the socket, then check that the code that raised the event kept its hands off.
struct DestroyCase {
    // Printed by operator<< and used as the test's name suffix.
    const char* name;
    // Installs a handler that calls destroy when its event fires.
    std::function<void(TCustomUSocket&, std::function<void()> destroy)> arm;
    // Provokes that event, either through the socket itself or through the peer.
    std::function<void(TCustomUSocket&, RawConnection&)> trigger;
};

std::ostream& operator<<(std::ostream& out, const DestroyCase& destroyCase) {
    return out << destroyCase.name;
}

class DestroyInsideHandlerTest : public ::testing::TestWithParam<DestroyCase> {};

// The socket lives on the heap because its own handler deletes it. After the deletion, only the
// destroyed flag may be read.
TEST_P(DestroyInsideHandlerTest, TheSocketMayBeDeletedFromItsOwnHandler) {
    LoopbackListener listener;
    bool destroyed = false;
    auto* socket = new WatchedSocket(destroyed);
    socket->SetAddr("127.0.0.1");
    socket->SetPort(listener.PortText());
    socket->Connect();
    RawConnection peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return socket->State() == wsConnected; }));
    // Lets the connect-time events finish before the case's handler is installed, so only the
    // triggered event can run it.
    Settle();

    GetParam().arm(*socket, [socket] { delete socket; });
    GetParam().trigger(*socket, peer);
    ASSERT_TRUE(RunUntil([&] { return destroyed; }));
    Settle();
}

const DestroyCase kDestroyCases[] = {
    {"DataAvailable",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnDataAvailable = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket&, RawConnection& peer) { peer.SendAll("data"); }},
    {"SessionClosedOnPeerClose",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnSessionClosed = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket&, RawConnection& peer) { peer.Close(); }},
    {"ChangeStateOnPeerClose",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnChangeState = [destroy](TCustomUSocket&, TSocketState, TSocketState to) {
             if (to == wsClosed)
                 destroy();
         };
     },
     [](TCustomUSocket&, RawConnection& peer) { peer.Close(); }},
    {"SessionClosedOnLocalClose",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnSessionClosed = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket& s, RawConnection&) { s.Close(); }},
    {"SendDataInsideSend",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         // OnSendData fires while SendStr is still running, so the socket is deleted underneath
         // SendStr. SendStr must still return 5.
         s.OnSendData = [destroy](TCustomUSocket&, int) { destroy(); };
     },
     [](TCustomUSocket& s, RawConnection&) { EXPECT_EQ(s.SendStr("bytes"), 5); }},
    {"DataSent",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnDataSent = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket& s, RawConnection&) { s.SendStr("bytes"); }},
    {"DnsLookupDoneInsideAbort",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnDnsLookupDone = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket& s, RawConnection&) {
         // Abort is called while the lookup just started is still pending.
         s.DnsLookup("localhost");
         s.Abort();
     }},
    {"SessionClosedOnReset",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnSessionClosed = [destroy](TCustomUSocket&, std::uint16_t) { destroy(); };
     },
     [](TCustomUSocket&, RawConnection& peer) { peer.Reset(); }},
    {"BgException",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         s.OnBgException = [destroy](TCustomUSocket&, const std::exception&, bool& canClose) {
             canClose = true;
             destroy();
         };
     },
     [](TCustomUSocket& s, RawConnection&) {
         EventLoop::Current().Post(s.NotifyWindow(), Message{MsgTestException, 0, 0, 0});
     }},
    {"CloseLaterThenChangeState",
     [](TCustomUSocket& s, std::function<void()> destroy) {
         // Any state change caused by CloseLater deletes the socket.
         s.OnChangeState = [destroy](TCustomUSocket&, TSocketState, TSocketState) { destroy(); };
     },
     [](TCustomUSocket& s, RawConnection&) { s.CloseLater(); }},
};

INSTANTIATE_TEST_SUITE_P(Events, DestroyInsideHandlerTest, ::testing::ValuesIn(kDestroyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused connect reports through OnSessionConnected. This handler deletes the socket there, so
// the socket must not touch itself afterwards.
TEST(LifetimeTest, DestroyInsideAFailedConnectHandlerSkipsTheAutomaticClose) {
    RefusingPort refusing;
    bool destroyed = false;
    auto* socket = new WatchedSocket(destroyed);
    socket->OnSessionConnected = [socket](TCustomUSocket&, std::uint16_t) { delete socket; };
    socket->SetAddr("127.0.0.1");
    socket->SetPort(refusing.PortText());
    socket->Connect();
    ASSERT_TRUE(RunUntil([&] { return destroyed; }));
    Settle();
}

// FreeLater only marks the socket. The handler keeps using sender after the call, and the
// destruction, with its change to wsClosed, comes after the handler returns. That ordering is why
// seen is read, then alive, then state.
TEST(LifetimeTest, FreeLaterDestroysAfterTheHandlerReturns) {
    LoopbackListener listener;
    bool destroyed = false;
    auto* socket = new WatchedSocket(destroyed);
    socket->SetAddr("127.0.0.1");
    socket->SetPort(listener.PortText());
    socket->Connect();
    RawConnection peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return socket->State() == wsConnected; }));

    Lines seen;
    socket->OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        sender.FreeLater();
        seen.push_back("read " + sender.ReceiveStr());
        seen.push_back(destroyed ? "destroyed inside the handler" : "alive after FreeLater");
    };
    socket->OnChangeState = [&](TCustomUSocket&, TSocketState, TSocketState to) {
        seen.push_back(std::string("state ") + test::StateName(to));
    };
    peer.SendAll("bye");
    ASSERT_TRUE(RunUntil([&] { return destroyed; }));
    EXPECT_EQ(seen, (Lines{"read bye", "alive after FreeLater", "state wsClosed"}));
    // The destruction also closed the connection, as the peer's empty read shows.
    EXPECT_TRUE(peer.Read(1).empty());
}

} // namespace
} // namespace corvex::net
