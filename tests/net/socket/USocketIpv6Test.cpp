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

// A listener on ::1 alone is reached through ::1; through 127.0.0.1 the connect is refused,
// as an IPv4 address always was.
TEST(Ipv6ConnectTest, AListenerOnTheIpv6LoopbackAloneIsReachedThroughItsAddressOnly) {
    for (const char* address : {"::1", "127.0.0.1"}) {
        SCOPED_TRACE(address);
        const bool ipv6 = std::string(address) == "::1";
        LoopbackListener listener(0, LoopbackListener::Family::Ipv6);
        EventLog log;
        TUSocket socket;
        log.Attach(socket);
        socket.SetAddr(address);
        socket.SetPort(listener.PortText());
        socket.Connect();
        if (!ipv6) {
            ASSERT_TRUE(RunUntil([&] { return log.Has("SessionClosed 0 in wsClosed"); }));
            EXPECT_TRUE(log.Has("SessionConnected 10061"));
            continue;
        }
        RawConnection peer = listener.Accept();
        ASSERT_TRUE(RunUntil([&] { return log.Has("SessionConnected 0"); }));
        EXPECT_EQ(socket.PeerAddr(), "::1");
        EXPECT_EQ(socket.PeerPort(), listener.PortText());
        EXPECT_EQ(socket.BoundAddr(), "::1");
        socket.SendStr("over IPv6");
        EXPECT_EQ(peer.Read(9), "over IPv6");
    }
}

} // namespace
} // namespace corvex::net::test
