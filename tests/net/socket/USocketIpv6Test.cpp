// IPv6 addresses: taken as they are by the lookup, connected to on a listener bound to ::1
// alone, and shown back in their usual form.

#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::net::test {
namespace {

TEST(Ipv6LookupTest, AnAddressCompletesBeforeReturningInItsUsualForm) {
    const struct {
        const char* given;
        const char* result;
    } cases[] = {{"::1", "::1"}, {"0:0:0:0:0:0:0:1", "::1"}, {"FE80::0:2", "fe80::2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EventLog log;
        TUSocket socket;
        log.Attach(socket);
        socket.DnsLookup(c.given);
        ASSERT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 0"});
        EXPECT_EQ(socket.DnsResult(), c.result);
        EXPECT_EQ(socket.DnsResultList(), std::vector<std::string>{c.result});
    }
}

TEST(Ipv6ConnectTest, ConnectsToAListenerOnTheIpv6LoopbackAlone) {
    LoopbackListener listener(0, LoopbackListener::Family::Ipv6);
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.SetAddr("::1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    RawConnection peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return log.Has("SessionConnected 0"); }));
    EXPECT_EQ(socket.PeerAddr(), "::1");
    EXPECT_EQ(socket.PeerPort(), listener.PortText());
    EXPECT_EQ(socket.BoundAddr(), "::1");
    socket.SendStr("over IPv6");
    EXPECT_EQ(peer.Read(9), "over IPv6");
}

// An IPv4 address goes on as it did: the same listener is not reached through 127.0.0.1.
TEST(Ipv6ConnectTest, AnIpv4AddressDoesNotReachAListenerOnIpv6Alone) {
    LoopbackListener listener(0, LoopbackListener::Family::Ipv6);
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    ASSERT_TRUE(RunUntil([&] { return log.Has("SessionClosed 0 in wsClosed"); }));
    EXPECT_TRUE(log.Has("SessionConnected 10061"));
}

} // namespace
} // namespace corvex::net::test
