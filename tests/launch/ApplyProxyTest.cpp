/*
 * Checks that ApplyProxy copies a ProxySettings onto a TUSocket's SOCKS settings, with the port
 * read back as decimal text. Among the cases, only the level-5 one with a user name expects
 * usercode authentication; anonymous level 5 and both level-4 forms expect none.
 */
#include "launch/ProxySettings.h"
#include "net/TUSocket.h"

#include <gtest/gtest.h>

namespace corvex::launch {
namespace {

struct Case {
    const char* name;
    ProxySettings proxy;
    net::TSocksAuthentication authentication;
};

// Lets gtest print a failing case by its name alone.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ApplyProxyTest : public ::testing::TestWithParam<Case> {};

TEST_P(ApplyProxyTest, SetsTheSocketsProxy) {
    const Case& c = GetParam();
    net::TUSocket socket;
    ApplyProxy(socket, c.proxy);
    EXPECT_EQ(socket.SocksServer(), c.proxy.host);
    EXPECT_EQ(socket.SocksPort(), std::to_string(c.proxy.port));
    EXPECT_EQ(socket.SocksLevel(), c.proxy.level);
    EXPECT_EQ(socket.SocksUsercode(), c.proxy.user);
    EXPECT_EQ(socket.SocksPassword(), c.proxy.password);
    EXPECT_EQ(socket.SocksAuthentication(), c.authentication);
}

// Each case's name field becomes its test name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Levels, ApplyProxyTest,
    ::testing::Values(
        Case{"socks5_login", {"5", "proxy", 1081, "ann", "pw"}, net::socksAuthenticateUsercode},
        Case{"socks5_anonymous", {"5", "proxy", 1080, "", ""}, net::socksNoAuthentication},
        Case{"socks4a_user_id", {"4A", "10.0.0.1", 9050, "ann", ""}, net::socksNoAuthentication},
        Case{"socks4", {"4", "::1", 1, "", ""}, net::socksNoAuthentication}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::launch
