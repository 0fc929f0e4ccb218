// The SOCKS negotiation against a scripted proxy: exact request bytes, every failure code,
// replies that arrive one byte at a time, and application data that comes with the reply.

#include "SocksTestPeers.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace corvex::net {
namespace {

using test::EventLog;
using test::LoopbackListener;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

using test::Bytes;
using test::Socks5Granted;

// Port 7000, the destination of every test, in network order.
const std::string DestinationPort = Bytes({0x1B, 0x58});
// An eight-byte SOCKS 4 reply whose second byte, 90, is the granted code; the SOCKS 4 failure
// cases put 91 to 94 in that byte instead.
const std::string Socks4Granted = Bytes({0, 90, 0, 0, 0, 0, 0, 0});

// Drops every line equal to unwanted, not only the first one.
Lines Without(const Lines& lines, const std::string& unwanted) {
    Lines kept;
    for (const auto& line : lines)
        if (line != unwanted)
            kept.push_back(line);
    return kept;
}

// The lines from the first one that starts with prefix on.
Lines From(const Lines& lines, const std::string& prefix) {
    // rfind with position 0 can only match at the start, so this is a starts-with test; when no
    // line matches, the result is empty.
    for (auto line = lines.begin(); line != lines.end(); ++line)
        if (line->rfind(prefix, 0) == 0)
            return Lines(line, lines.end());
    return {};
}

class ScriptedProxyTest : public ::testing::Test {
protected:
    ScriptedProxyTest() {
        test::AttachSocksLog(log, socket);
        socket.OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
            const std::string text = sender.ReceiveStr();
            log.Add("DataAvailable [" + text + "]");
            received += text;
        };
    }

    // Sets up the proxy and the destination, starts the connect and accepts the proxy side into
    // peer, so the test drives the proxy through peer once this returns; the default host is a
    // name, which SOCKS 5 passes on unresolved.
    void Connect(const std::string& level, const std::string& host = "dest.example") {
        socket.SetSocksServer("127.0.0.1");
        socket.SetSocksPort(proxy.PortText());
        socket.SetSocksLevel(level);
        socket.SetAddr(host);
        socket.SetPort("7000");
        socket.Connect();
        peer = proxy.Accept();
    }

    // The client's next n bytes, as the proxy receives them.
    std::string Request(std::size_t n) { return peer.Read(n); }
    void Reply(const std::string& bytes) { ASSERT_TRUE(peer.SendAll(bytes)); }
    // Each byte arrives on its own, with the client's notifications handled in between.
    void ReplyByteByByte(const std::string& bytes) {
        for (const char byte : bytes) {
            ASSERT_TRUE(peer.SendAll(std::string(1, byte)));
            Settle();
        }
    }
    bool Connected() {
        return RunUntil([&] { return log.Has("SessionConnected 0"); });
    }
    // OnDataSent is left out because when it fires depends on when the platform reports the socket
    // writable.
    Lines Events() const { return Without(log.lines, "DataSent 0"); }

    LoopbackListener proxy;
    EventLog log;
    TUSocket socket;
    test::RawConnection peer;
    std::string received;
};

// The four events every connection to a reachable proxy begins with, before any negotiation.
const Lines ConnectingToProxy = {"ChangeState wsClosed>wsOpened",
                                 "ChangeState wsOpened>wsConnecting",
                                 "ChangeState wsConnecting>wsConnected", "SocksConnected 0"};

Lines Then(Lines lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

TEST_F(ScriptedProxyTest, Socks5SendsADottedAddressAsADomainName) {
    // Even a dotted address goes as a domain name: 15 = 5 header bytes ending in type 3 and length
    // 8, then the 8 characters, then the 2 port bytes.
    Connect("5", "10.1.2.3");
    EXPECT_EQ(Request(3), Bytes({5, 1, 0}));
    Reply(Bytes({5, 0}));
    EXPECT_EQ(Request(15), Bytes({5, 1, 0, 3, 8}) + "10.1.2.3" + DestinationPort);
    Reply(Socks5Granted);
    ASSERT_TRUE(Connected());
    Settle();
    // One data notification follows the connection even though no data came.
    EXPECT_EQ(Events(), Then(ConnectingToProxy, {"SessionConnected 0", "DataAvailable []"}));
    // The socket's peer is the proxy, not dest.example.
    EXPECT_EQ(socket.PeerPort(), proxy.PortText());
}

TEST_F(ScriptedProxyTest, Socks5UsercodeWithEveryReplySplitAtEveryByte) {
    const std::string password = test::RandomWord(12);
    socket.SetSocksAuthentication(socksAuthenticateUsercode);
    socket.SetSocksUsercode("alice");
    socket.SetSocksPassword(password);
    Connect("5");
    // With user code authentication set, the greeting offers method 2 instead of 0.
    EXPECT_EQ(Request(3), Bytes({5, 1, 2}));
    ReplyByteByByte(Bytes({5, 2}));
    // 20 = sub-negotiation version 1, length 5, "alice", length 12, then the 12-byte password.
    EXPECT_EQ(Request(20), Bytes({1, 5}) + "alice" + Bytes({12}) + password);
    ReplyByteByByte(Bytes({1, 0}));
    EXPECT_EQ(Request(19), Bytes({5, 1, 0, 3, 12}) + "dest.example" + DestinationPort);
    // The grant names the bound address as an 11-byte host name; sent byte by byte, the client
    // must read the length byte before it knows how many bytes remain.
    ReplyByteByByte(Bytes({5, 0, 0, 3, 11}) + "proxy.local" + Bytes({0x1F, 0x90}));
    ASSERT_TRUE(Connected());
    Settle();
    EXPECT_EQ(Events(), Then(ConnectingToProxy, {"SocksAuthState start", "SocksAuthState success",
                                                 "SessionConnected 0", "DataAvailable []"}));
}

// The client offered user code authentication, but the proxy picks method 0; the client must skip
// the user code exchange and log notRequired.
TEST_F(ScriptedProxyTest, ProxyChoosingNoAuthenticationIsAccepted) {
    socket.SetSocksAuthentication(socksAuthenticateUsercode);
    socket.SetSocksUsercode("alice");
    Connect("5");
    EXPECT_EQ(Request(3), Bytes({5, 1, 2}));
    Reply(Bytes({5, 0}));
    EXPECT_EQ(Request(19).substr(0, 4), Bytes({5, 1, 0, 3}));
    Reply(Socks5Granted);
    ASSERT_TRUE(Connected());
    // Index 4 is the first event after the four in ConnectingToProxy.
    EXPECT_EQ(Events()[4], "SocksAuthState notRequired");
}

TEST_F(ScriptedProxyTest, ApplicationDataWithTheReplyIsReadFirst) {
    int firstCount = -1;
    Lines reads;
    // A two-byte buffer makes "hello" take three reads; firstCount records how much was buffered
    // at the first notification.
    socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        if (firstCount < 0)
            firstCount = sender.RcvdCount();
        char piece[2];
        const int n = sender.Receive(piece, sizeof piece);
        if (n > 0) {
            reads.emplace_back(piece, static_cast<std::size_t>(n));
            received.append(piece, static_cast<std::size_t>(n));
        }
    };
    Connect("5");
    Request(3);
    Reply(Bytes({5, 0}));
    Request(19);
    Reply(Socks5Granted + "hello");
    ASSERT_TRUE(RunUntil([&] { return received == "hello"; }));
    // 5 is the length of "hello" alone, so the reply bytes that came in the same segment are not
    // counted as received data.
    EXPECT_EQ(firstCount, 5);
    EXPECT_EQ(reads, (Lines{"he", "ll", "o"}));
    Reply(" world");
    ASSERT_TRUE(RunUntil([&] { return received == "hello world"; }));
}

TEST_F(ScriptedProxyTest, AReadInsideOnSessionConnectedKeepsTheStreamInOrder) {
    std::string early;
    // Three bytes are read inside OnSessionConnected, so OnDataAvailable must get only the
    // remaining "lo" and not the start of the stream again.
    socket.OnSessionConnected = [&](TCustomUSocket& sender, std::uint16_t error) {
        char buffer[3];
        const int n = error == 0 ? sender.Receive(buffer, sizeof buffer) : 0;
        if (n > 0)
            early.assign(buffer, static_cast<std::size_t>(n));
    };
    Connect("5");
    Request(3);
    Reply(Bytes({5, 0}));
    Request(19);
    Reply(Socks5Granted + "hello");
    ASSERT_TRUE(RunUntil([&] { return received == "lo"; }));
    EXPECT_EQ(early, "hel");
}

TEST_F(ScriptedProxyTest, ABoundHostNameOfAnyLengthCompletesTheReply) {
    Connect("5");
    Request(3);
    Reply(Bytes({5, 0}));
    Request(19);
    // The reply is 5 + 250 + 2 = 257 bytes when the name length byte is 250; the "x" after it must
    // come out as data, so the client sizes the reply from that length byte.
    Reply(Bytes({5, 0, 0, 3, 250}) + std::string(250, 'h') + Bytes({0x1F, 0x90}) + "x");
    ASSERT_TRUE(RunUntil([&] { return received == "x"; }));
}

TEST_F(ScriptedProxyTest, LineModeReadsTheDataThatCameWithTheReply) {
    // In line mode, "tw" is held until the next reply completes it as "two\r\n", and each
    // notification carries one whole line.
    socket.SetLineMode(true);
    Connect("5");
    Request(3);
    Reply(Bytes({5, 0}));
    Request(19);
    Reply(Socks5Granted + "one\r\ntw");
    ASSERT_TRUE(RunUntil([&] { return received == "one\r\n"; }));
    Reply("o\r\n");
    ASSERT_TRUE(RunUntil([&] { return received == "one\r\ntwo\r\n"; }));
    EXPECT_EQ(From(Events(), "SessionConnected"),
              (Lines{"SessionConnected 0", "DataAvailable [one\r\n]", "DataAvailable [two\r\n]"}));
}

TEST_F(ScriptedProxyTest, ASecondConnectIsRefusedAndTheSessionGoesOn) {
    Connect("5");
    Request(3);
    Reply(Bytes({5, 0}));
    Request(19);
    Reply(Socks5Granted);
    ASSERT_TRUE(Connected());
    std::string report;
    try {
        // A Connect on a socket whose session is up throws instead of restarting the negotiation.
        socket.Connect();
    } catch (const ESocketException& e) {
        report = e.what();
    }
    EXPECT_EQ(report, "Connect: Socket already in use");
    // Bytes that look like a SOCKS reply are now plain data, so they come through to received
    // unchanged.
    Reply(Bytes({5, 0}) + "after");
    ASSERT_TRUE(RunUntil([&] {
        return received == Bytes({5, 0}) + "after";
    })) << "the proxy's session carries application data only";
}

TEST_F(ScriptedProxyTest, Socks4SendsTheResolvedAddressAndTheUserId) {
    socket.SetSocksUsercode("alice");
    Connect("4", "127.0.0.1");
    // SOCKS 4 needs an IPv4 address: 14 = 8 bytes (version, command, port, address) + "alice" +
    // its zero.
    EXPECT_EQ(Request(14), Bytes({4, 1, 0x1B, 0x58, 127, 0, 0, 1}) + "alice" + Bytes({0}));
    Reply(Socks4Granted);
    ASSERT_TRUE(Connected());
    Settle();
    EXPECT_EQ(Events(), Then(ConnectingToProxy, {"SessionConnected 0", "DataAvailable []"}));
}

TEST_F(ScriptedProxyTest, Socks4ASendsTheHostNameAfterTheUserId) {
    socket.SetSocksUsercode("alice");
    Connect("4a");
    EXPECT_EQ(socket.SocksLevel(), "4A");
    EXPECT_EQ(Request(27), Bytes({4, 1, 0x1B, 0x58, 0, 0, 0, 1}) + "alice" + Bytes({0}) +
                               "dest.example" + Bytes({0}));
    // The grant and the data that follows it arrive byte by byte; only "data" may reach received.
    ReplyByteByByte(Socks4Granted + "data");
    ASSERT_TRUE(RunUntil([&] { return received == "data"; }));
    EXPECT_EQ(From(Events(), "SessionConnected").front(), "SessionConnected 0");
}

TEST_F(ScriptedProxyTest, Socks4LocalResolutionFailureClosesWithoutConnecting) {
    Connect("4", "300.1.1.1");
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsClosed; }));
    const Lines events = Events();
    // Seven events: the four of ConnectingToProxy, the SocksError, the close, and SessionClosed;
    // unlike the negotiation failures, there is no SessionConnected here.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(Lines(events.begin(), events.begin() + 4), ConnectingToProxy);
    // Only the start of the error line is fixed; the text after it comes from the resolver's
    // exception.
    EXPECT_EQ(events[4].rfind("SocksError 20017 ESocketException ", 0), 0u) << events[4];
    EXPECT_EQ(events[5], "ChangeState wsConnected>wsClosed");
    EXPECT_EQ(events[6], "SessionClosed 20017 in wsClosed");
}

TEST_F(ScriptedProxyTest, ProxyClosingDuringAuthenticationReportsAuthFailure) {
    socket.SetSocksAuthentication(socksAuthenticateUsercode);
    socket.SetSocksUsercode("alice");
    Connect("5");
    Request(3);
    Reply(Bytes({5, 2}));
    // The test waits for the first 8 bytes of the authentication request, then drops the
    // connection before answering.
    Request(8);
    peer.Close();
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsClosed; }));
    // Here SessionClosed, with code 0, comes before the change to wsClosed, and no SocksError is
    // logged.
    EXPECT_EQ(Events(), Then(ConnectingToProxy, {"SocksAuthState start", "SocksAuthState failure",
                                                 "SessionClosed 0 in wsConnected",
                                                 "ChangeState wsConnected>wsClosed"}));
}

// A refused proxy connection gives no SocksError: SocksConnected and SessionConnected carry the
// connect error, and SessionClosed carries 0.
TEST(SocksProxyConnectTest, ARefusedProxyConnectionIsNoSocksError) {
    test::RefusingPort refusing;
    EventLog log;
    TUSocket socket;
    test::AttachSocksLog(log, socket);
    socket.SetSocksServer("127.0.0.1");
    socket.SetSocksPort(refusing.PortText());
    socket.SetAddr("dest.example");
    socket.SetPort("7000");
    socket.Connect();
    ASSERT_TRUE(RunUntil([&] { return log.Has("SessionClosed 0 in wsClosed"); }));
    EXPECT_EQ(log.lines,
              (Lines{"ChangeState wsClosed>wsOpened", "ChangeState wsOpened>wsConnecting",
                     "ChangeState wsConnecting>wsConnected", "SocksConnected 10061",
                     "SessionConnected 10061", "ChangeState wsConnected>wsClosed",
                     "SessionClosed 0 in wsClosed"}));
}

// A failed negotiation: the client's request of each step (by its length) and the proxy's
// answer, then the code and text the failure must carry.
struct Exchange {
    // The number of bytes the proxy must read before it sends reply.
    std::size_t requestLength;
    std::string reply;
};

struct FailureCase {
    const char* name;
    const char* level;
    bool usercode;
    // One Exchange per negotiation step, played in order by the test.
    std::vector<Exchange> script;
    // The code the failure events must carry, with msg as the text after it in the SocksError
    // line.
    int code;
    std::string msg;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& failure) {
    return out << failure.name;
}

class SocksFailureTest : public ScriptedProxyTest,
                         public ::testing::WithParamInterface<FailureCase> {};

// The user "u" and password "pw" are always set but are only sent with user code authentication;
// level 4 gets a literal IPv4 host because SOCKS 4 cannot send a name.
TEST_P(SocksFailureTest, FailsWithItsCodeAndTextThenCloses) {
    const FailureCase& failure = GetParam();
    socket.SetSocksAuthentication(failure.usercode ? socksAuthenticateUsercode
                                                   : socksNoAuthentication);
    socket.SetSocksUsercode("u");
    socket.SetSocksPassword("pw");
    Connect(failure.level, failure.level == std::string("4") ? "127.0.0.1" : "dest.example");
    for (const Exchange& step : failure.script) {
        // Asserting the length read proves the client sent the whole step before the proxy
        // answers.
        ASSERT_EQ(Request(step.requestLength).size(), step.requestLength);
        Reply(step.reply);
    }
    ASSERT_TRUE(RunUntil([&] { return socket.State() == wsClosed; }));
    const std::string code = std::to_string(failure.code);
    EXPECT_EQ(
        From(Events(), "SocksError"),
        (Lines{"SocksError " + code + " " + failure.msg, "SessionConnected " + code,
               "ChangeState wsConnected>wsClosed", "SessionClosed " + code + " in wsClosed"}));
    // A failure resets the server and the level just as Close does.
    EXPECT_EQ(socket.SocksServer(), "");
    EXPECT_EQ(socket.SocksLevel(), "5");
}

// Request lengths: greeting 3; authentication 3 + 1 + 2; SOCKS 5 connect 7 + 12; SOCKS 4
// 8 + 2 (user "u" and its zero); SOCKS 4A 8 + 2 + 12 + 1.
const Exchange Greeted{3, Bytes({5, 0})};

// The code goes in the second byte of a 10-byte reply that carries an IPv4 address.
FailureCase Socks5Reply(const char* name, int replyCode, int code, const std::string& msg) {
    return {name, "5", false, {Greeted, {19, Bytes({5, replyCode, 0, 1, 0, 0, 0, 0, 0, 0})}},
            code, msg};
}

FailureCase Socks4Reply(const char* name, const char* level, int replyCode, int code,
                        const std::string& msg) {
    const std::size_t length = level == std::string("4") ? 10 : 23;
    return {name, level, false, {{length, Bytes({0, replyCode, 0, 0, 0, 0, 0, 0})}}, code, msg};
}

// AuthTooLong answers a two-byte step with three bytes, so surplus bytes during the negotiation
// are an error rather than data; ReplyVersion and AddressType4 fail on a short reply as soon as
// the byte they check is wrong.
INSTANTIATE_TEST_SUITE_P(
    Socks5, SocksFailureTest,
    ::testing::Values(
        FailureCase{"Method255",
                    "5",
                    false,
                    {{3, Bytes({5, 255})}},
                    20003,
                    "authentification method not acceptable"},
        FailureCase{
            "MethodVersion", "5", false, {{3, Bytes({4, 0})}}, 20002, "socks version error"},
        FailureCase{"AuthRefused",
                    "5",
                    true,
                    {{3, Bytes({5, 2})}, {6, Bytes({1, 1})}},
                    20015,
                    "socks authentication failed"},
        FailureCase{"AuthVersion",
                    "5",
                    true,
                    {{3, Bytes({5, 2})}, {6, Bytes({5, 0})}},
                    20002,
                    "socks version error"},
        FailureCase{"AuthTooLong",
                    "5",
                    true,
                    {{3, Bytes({5, 2})}, {6, Bytes({1, 0, 0})}},
                    20001,
                    "too much data availaible"},
        FailureCase{"ReplyVersion",
                    "5",
                    false,
                    {Greeted, {19, Bytes({4, 0, 0, 1, 0})}},
                    20002,
                    "socks version error"},
        FailureCase{"AddressType4",
                    "5",
                    false,
                    {Greeted, {19, Bytes({5, 0, 0, 4, 0, 0, 0, 0})}},
                    20011,
                    "address type not supported"},
        Socks5Reply("Reply1", 1, 20004, "general SOCKS server failure"),
        Socks5Reply("Reply2", 2, 20005, "connection not allowed by ruleset"),
        Socks5Reply("Reply3", 3, 20006, "network unreachable"),
        Socks5Reply("Reply4", 4, 20007, "host unreachable"),
        Socks5Reply("Reply5", 5, 20008, "connection refused"),
        Socks5Reply("Reply6", 6, 20009, "time to live expired"),
        Socks5Reply("Reply7", 7, 20010, "command not supported"),
        Socks5Reply("Reply8", 8, 20011, "address type not supported"),
        Socks5Reply("Reply9", 9, 20012, "unassigned error #9")),
    [](const auto& info) { return std::string(info.param.name); });

// In the Version case, the reply's first byte is 4 where SOCKS 4 expects 0, so the granted code 90
// in the second byte does not save it.
INSTANTIATE_TEST_SUITE_P(
    Socks4, SocksFailureTest,
    ::testing::Values(Socks4Reply("Code91", "4", 91, 20016, "request rejected or failed"),
                      Socks4Reply("Code92", "4", 92, 20008, "connection refused"),
                      Socks4Reply("Code93", "4", 93, 20015, "authentification failed"),
                      Socks4Reply("Code94", "4", 94, 20012, "unassigned error #94"),
                      FailureCase{"Version",
                                  "4",
                                  false,
                                  {{10, Bytes({4, 90, 0, 0, 0, 0, 0, 0})}},
                                  20002,
                                  "socks version error"},
                      Socks4Reply("Code91", "4A", 91, 20016, "request rejected or failed"),
                      Socks4Reply("Code92", "4A", 92, 20008, "connection refused"),
                      Socks4Reply("Code93", "4A", 93, 20015, "authentification failed")),
    [](const auto& info) {
        // Code91 to Code93 occur at both levels, so the 4A ones get an "A" prefix to keep the test
        // names unique.
        return std::string(info.param.level) == "4A" ? "A" + std::string(info.param.name)
                                                     : std::string(info.param.name);
    });

} // namespace
} // namespace corvex::net
