// Which endpoint a Connect dials when an earlier attempt, direct or through the proxy,
// failed after resolving part of its own endpoint.

#include "SocksTestPeers.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::LoopbackListener;
using test::RunUntil;

struct EndpointCase {
    const char* name;
    bool firstViaSocks;
};

std::ostream& operator<<(std::ostream& out, const EndpointCase& endpoint) {
    return out << endpoint.name;
}

class SocksEndpointTest : public ::testing::TestWithParam<EndpointCase> {
protected:
    SocksEndpointTest() {
        socket.OnError = [this](TCustomUSocket&) { ++errors; };
        socket.SetAddr("127.0.0.1");
        socket.SetPort(destination.PortText());
        socket.SetSocksPort(proxy.PortText());
    }

    void Route(bool viaSocks) { socket.SetSocksServer(viaSocks ? "127.0.0.1" : ""); }

    LoopbackListener destination;
    LoopbackListener proxy;
    TUSocket socket;
    int errors = 0;
};

// The first attempt fails on its local port after resolving the remote one; the second,
// the other way, must reach its own peer.
TEST_P(SocksEndpointTest, TheSecondAttemptDialsItsOwnEndpoint) {
    const bool firstViaSocks = GetParam().firstViaSocks;
    Route(firstViaSocks);
    socket.SetLocalPort("no-such-service");
    socket.Connect();
    ASSERT_EQ(errors, 1);
    ASSERT_EQ(socket.State(), wsClosed);

    socket.SetLocalPort("0");
    Route(!firstViaSocks);
    socket.Connect();
    LoopbackListener& expected = firstViaSocks ? destination : proxy;
    const test::RawConnection accepted = expected.Accept();
    EXPECT_TRUE(accepted.Valid());
    EXPECT_EQ(errors, 1);
}

INSTANTIATE_TEST_SUITE_P(Attempts, SocksEndpointTest,
                         ::testing::Values(EndpointCase{"DirectThenSocks", false},
                                           EndpointCase{"SocksThenDirect", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::net
