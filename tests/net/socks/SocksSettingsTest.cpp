// The SOCKS properties: their setters, what a close resets, and what Connect and Listen
// refuse when a proxy is set.

#include "SocksTestPeers.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::LoopbackListener;
using test::RunUntil;

// Returns the text of an ESocketException thrown by action, or "(no report)" when action returns;
// any other exception propagates.
std::string ReportOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "(no report)";
}

// A socket set up for a proxy on proxy, towards dest.example:7000.
void UseProxy(TUSocket& socket, const LoopbackListener& proxy, const std::string& level = "5") {
    // The spaces and tab around the server and port check that the setters trim them; SettingsTest
    // reads them back without the padding.
    socket.SetSocksServer(" 127.0.0.1 ");
    const std::string port = proxy.PortText();
    socket.SetSocksPort(" " + port + "\t");
    socket.SetSocksLevel(level);
    socket.SetAddr("dest.example");
    socket.SetPort("7000");
}

TEST(SocksSettingsTest, LevelTakesOnlyItsFourSpellings) {
    TUSocket socket;
    EXPECT_EQ(socket.SocksLevel(), "5");
    // The level starts at "5", and every accepted spelling reads back as given.
    for (const char* accepted : {"4", "4A", "5"}) {
        socket.SetSocksLevel(accepted);
        EXPECT_EQ(socket.SocksLevel(), accepted);
    }
    socket.SetSocksLevel("4a");
    EXPECT_EQ(socket.SocksLevel(), "4A");
    // Spacing is not trimmed here, unlike the server and port: " 5" and "5 " are refused, and each
    // refusal leaves the previous "4A" in place.
    for (const char* refused : {"3", "4b", "", " 5", "5 ", "45"}) {
        EXPECT_EQ(ReportOf([&] { socket.SetSocksLevel(refused); }),
                  "Invalid socks level. Must be 4, 4A or 5.")
            << refused;
        EXPECT_EQ(socket.SocksLevel(), "4A");
    }
}

TEST(SocksSettingsTest, ServerPortAndLevelChangeOnlyWhileClosed) {
    LoopbackListener proxy;
    TUSocket socket;
    UseProxy(socket, proxy);
    EXPECT_EQ(socket.SocksServer(), "127.0.0.1");
    EXPECT_EQ(socket.SocksPort(), proxy.PortText());
    // The proxy never accepts, but the connect in progress is enough to make the socket not
    // closed.
    socket.Connect();
    ASSERT_NE(socket.State(), wsClosed);
    EXPECT_EQ(ReportOf([&] { socket.SetSocksServer("10.0.0.1"); }),
              "Can't change socks server if not closed");
    EXPECT_EQ(ReportOf([&] { socket.SetSocksPort("1080"); }),
              "Can't change socks port if not closed");
    EXPECT_EQ(ReportOf([&] { socket.SetSocksLevel("4"); }),
              "Can't change socks level if not closed");
    EXPECT_EQ(socket.SocksServer(), "127.0.0.1");
    EXPECT_EQ(socket.SocksPort(), proxy.PortText());
    EXPECT_EQ(socket.SocksLevel(), "5");

    // With OnError set, the same refusal goes to the handler instead of being thrown, since this
    // call is not wrapped in ReportOf.
    int errors = 0;
    socket.OnError = [&](TCustomUSocket&) { ++errors; };
    socket.SetSocksServer("10.0.0.1");
    EXPECT_EQ(errors, 1);
}

TEST(SocksSettingsTest, ACloseResetsServerPortAndLevelButKeepsTheCredentials) {
    LoopbackListener proxy;
    TUSocket socket;
    UseProxy(socket, proxy, "4A");
    socket.SetSocksUsercode("alice");
    socket.SetSocksPassword("secret");
    socket.SetSocksAuthentication(socksAuthenticateUsercode);
    socket.Connect();
    // Close resets the server, port and level, while the user code, password and authentication
    // survive for the next connection.
    socket.Close();
    EXPECT_EQ(socket.State(), wsClosed);
    EXPECT_EQ(socket.SocksServer(), "");
    EXPECT_EQ(socket.SocksPort(), "");
    EXPECT_EQ(socket.SocksLevel(), "5");
    EXPECT_EQ(socket.SocksUsercode(), "alice");
    EXPECT_EQ(socket.SocksPassword(), "secret");
    EXPECT_EQ(socket.SocksAuthentication(), socksAuthenticateUsercode);
}

TEST(SocksSettingsTest, WithoutAServerTheSettingsChangeNothing) {
    LoopbackListener server;
    TUSocket socket;
    socket.SetSocksLevel("4");
    socket.SetSocksUsercode("alice");
    // A server of blanks counts as none, so the level 4 and user code set above are ignored and
    // the connection is direct.
    socket.SetSocksServer("   ");
    socket.SetAddr("127.0.0.1");
    socket.SetPort(server.PortText());
    socket.Connect();
    auto peer = server.Accept();
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsConnected; }));
    socket.SendStr("plain");
    EXPECT_EQ(peer.Read(5), "plain") << "no SOCKS request comes first";
}

TEST(SocksSettingsTest, ListeningThroughAProxyIsRefused) {
    TUSocket socket;
    socket.SetSocksServer("127.0.0.1");
    socket.SetAddr("127.0.0.1");
    socket.SetPort("0");
    // Listen is refused before any socket is created, which is why the handle stays invalid.
    EXPECT_EQ(ReportOf([&] { socket.Listen(); }), "Listening is not supported thru socks server");
    EXPECT_EQ(socket.State(), wsClosed);
    EXPECT_EQ(socket.SocketHandle(), INVALID_SOCKET);
}

TEST(SocksSettingsTest, OnlyTcpGoesThroughAProxyWhateverItsCase) {
    LoopbackListener proxy;
    TUSocket refused;
    UseProxy(refused, proxy);
    // "6" is refused while "TCP" passes below, so the check compares the name without regard to
    // case.
    refused.SetProto("6");
    EXPECT_EQ(ReportOf([&] { refused.Connect(); }),
              "tcp is the only protocol supported thru socks server");
    EXPECT_EQ(refused.State(), wsClosed);

    TUSocket accepted;
    UseProxy(accepted, proxy);
    accepted.SetProto("TCP");
    accepted.Connect();
    EXPECT_EQ(accepted.State(), wsConnecting);
    // The first bytes the proxy gets are the greeting without authentication.
    EXPECT_EQ(proxy.Accept().Read(3), std::string("\5\1\0", 3));
}

TEST(SocksSettingsTest, AnUnknownProxyPortIsReportedByConnect) {
    LoopbackListener proxy;
    TUSocket socket;
    UseProxy(socket, proxy);
    socket.SetSocksPort("no-such-service");
    // The unknown service name is only found by Connect, which reports it with a "connect: "
    // prefix and stays closed.
    EXPECT_EQ(ReportOf([&] { socket.Connect(); }).rfind("connect: ", 0), 0u);
    EXPECT_EQ(socket.State(), wsClosed);
}

// Values that do not fit their one-byte length fields (or, for SOCKS 4, hold the zero byte
// that ends a field) are refused before anything is sent.
struct FieldCase {
    const char* name;
    const char* level;
    bool usercode;
    std::string user;
    std::string password;
    std::string host;
    std::string report; // empty: accepted
};

std::ostream& operator<<(std::ostream& out, const FieldCase& field) {
    return out << field.name;
}

class SocksFieldTest : public ::testing::TestWithParam<FieldCase> {};

// An empty report means the values are accepted and the socket is left connecting to the proxy.
TEST_P(SocksFieldTest, TooLongOrBrokenValuesAreRefused) {
    const FieldCase& field = GetParam();
    LoopbackListener proxy;
    TUSocket socket;
    UseProxy(socket, proxy, field.level);
    socket.SetAddr(field.host);
    socket.SetSocksUsercode(field.user);
    socket.SetSocksPassword(field.password);
    socket.SetSocksAuthentication(field.usercode ? socksAuthenticateUsercode
                                                 : socksNoAuthentication);
    const std::string report = ReportOf([&] { socket.Connect(); });
    if (field.report.empty()) {
        EXPECT_EQ(report, "(no report)");
        EXPECT_EQ(socket.State(), wsConnecting);
        return;
    }
    EXPECT_EQ(report, field.report);
    // The password must never appear in the report, even when it is the value being refused.
    if (!field.password.empty()) {
        EXPECT_EQ(report.find(field.password), std::string::npos) << "the password is never shown";
    }
    EXPECT_EQ(socket.State(), wsClosed);
    EXPECT_EQ(socket.SocketHandle(), INVALID_SOCKET);
}

// 255 is the most a one-byte length field holds, so Longest fits and TooLong is one byte over.
const std::string Longest(255, 'a');
const std::string TooLong(256, 'a');
const std::string TooLongSecret(256, 'p');

// The length checks apply only to fields that are actually sent: credentials are ignored without
// authentication, and SOCKS 4 and 4A send no password.
INSTANTIATE_TEST_SUITE_P(
    Limits, SocksFieldTest,
    ::testing::Values(FieldCase{"LongestAccepted", "5", true, Longest, Longest, Longest, ""},
                      FieldCase{"HostTooLong", "5", false, "", "", TooLong,
                                "connect: socks host name is longer than 255 bytes"},
                      FieldCase{"UserTooLong", "5", true, TooLong, "pw", "dest.example",
                                "connect: socks user code is longer than 255 bytes"},
                      FieldCase{"PasswordTooLong", "5", true, "alice", TooLongSecret,
                                "dest.example", "connect: socks password is longer than 255 bytes"},
                      // Without authentication the user name and password are not sent.
                      FieldCase{"UnsentCredentialsAnyLength", "5", false, TooLong, TooLongSecret,
                                "dest.example", ""},
                      FieldCase{"Socks4ALongestAccepted", "4A", false, Longest, "", Longest, ""},
                      FieldCase{"Socks4AHostTooLong", "4A", false, "", "", TooLong,
                                "connect: socks host name is longer than 255 bytes"},
                      FieldCase{"Socks4UserTooLong", "4", false, TooLong, "", "127.0.0.1",
                                "connect: socks user code is longer than 255 bytes"},
                      FieldCase{"Socks4UserWithZero", "4", false, std::string("al\0ice", 6), "",
                                "127.0.0.1", "connect: socks user code holds a zero byte"},
                      FieldCase{"Socks4AHostWithZero", "4A", false, "alice", "",
                                std::string("dest\0.example", 13),
                                "connect: socks host name holds a zero byte"}),
    [](const auto& info) { return std::string(info.param.name); });

// 3 + 255 + 255 = 513 authentication bytes, with \377 as the 255 length byte before each field;
// the connect request is 7 + 255 = 262 bytes.
TEST(SocksSettingsTest, TheLongestValuesGoOutWhole) {
    LoopbackListener proxy;
    TUSocket socket;
    UseProxy(socket, proxy);
    socket.SetAddr(Longest);
    socket.SetSocksAuthentication(socksAuthenticateUsercode);
    socket.SetSocksUsercode(Longest);
    socket.SetSocksPassword(std::string(255, 'p'));
    socket.Connect();
    auto peer = proxy.Accept();
    EXPECT_EQ(peer.Read(3), std::string("\5\1\2", 3));
    ASSERT_TRUE(peer.SendAll(std::string("\5\2", 2)));
    const std::string auth = peer.Read(3 + 255 + 255);
    EXPECT_EQ(auth, std::string("\1\377", 2) + Longest + "\377" + std::string(255, 'p'));
    ASSERT_TRUE(peer.SendAll(std::string("\1\0", 2)));
    const std::string request = peer.Read(7 + 255);
    EXPECT_EQ(request.substr(0, 5), std::string("\5\1\0\3\377", 5));
    EXPECT_EQ(request.substr(5, 255), Longest);
}

} // namespace
} // namespace corvex::net
