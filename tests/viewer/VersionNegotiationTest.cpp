// The version answered to each server version, and the 3.7 and 3.8 handshakes: the security
// type list, the client's choice, the SecurityResult and the server's reasons, whole and
// split at every byte.

#include "rfb/ScriptedSession.h"
#include "rfb/SecurityExchange.h"
#include "viewer/auth/VncAuth.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using Events = std::vector<std::string>;

// Tests the viewer's answer to each RFB version and its 3.7 and 3.8 security handshakes. Each
// NegotiationCase holds three things: the bytes a server sends, built with OfferTypes, PutU32,
// PutReason and ServerInit; the exact bytes the viewer must send back, built with ClientVersion,
// PutU8 and SetEncodingsBytes; and the event lines expected. The parameterized test replays the
// server bytes through a fresh ScriptedSession for each cut pattern from EveryDelivery. It then
// compares what the peer received and the events logged. A separate test checks only the version
// line answered to a range of server version strings.
const VncChallenge VersionChallenge = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5, 0x06, 0x17,
                                       0x28, 0x39, 0x4A, 0x5B, 0x6C, 0x7D, 0x8E, 0x9F};
// Set on every session and also used by ChallengeResponse, so the expected response is the one the
// viewer computes.
const char* const VersionPassword = "eight";

void PutChallenge(Bytes& out) {
    out.insert(out.end(), VersionChallenge.begin(), VersionChallenge.end());
}

// The 16 bytes the viewer must send after choosing type 2, EncryptChallenge applied to
// VersionChallenge with VersionPassword.
Bytes ChallengeResponse() {
    const VncChallenge response = EncryptChallenge(VersionPassword, VersionChallenge);
    return Bytes(response.begin(), response.end());
}

// One handshake scenario; closes true means the viewer must end the session, so the test waits for
// the close rather than for the client bytes.
struct NegotiationCase {
    std::string name;
    Bytes server;
    Bytes client; // everything the control sends
    Events events;
    bool closes;
};

void PrintTo(const NegotiationCase& c, std::ostream* os) {
    *os << c.name;
}

// The client picks type 1 and then sends a ClientInit byte of 0 before its SetEncodings message.
NegotiationCase NoneLogOn(int minor) {
    Bytes server = OfferTypes(minor, {1});
    // Only 3.8 sends a SecurityResult after None, so only 3.8 gets the zero result and the Logon
    // Result and Logon Success lines.
    if (minor == 8)
        PutU32(server, 0);
    PutBytes(server, ServerInit(64, 32, Format32(), "desk"));
    Bytes client = ClientVersion(minor);
    PutU8(client, 1);
    PutU8(client, 0);
    PutBytes(client, SetEncodingsBytes(5));
    Events events{"status:Server Support Version:" + VersionLine(minor),
                  "status:None: not encrypted", "status:no authentication is needed"};
    if (minor == 8)
        events.insert(events.end(), {"status:Logon Result:0", "status:Logon Success!"});
    return {"None" + std::to_string(minor), server, client, LoggedOn(events), false};
}

// Types the control does not know are passed over; VNC authentication goes before None
// wherever the server lists it.
NegotiationCase VncAuthLogOn(int minor) {
    // The client byte below is 2 although None comes first in the list, and types 5 and 16 are
    // passed over.
    Bytes server = OfferTypes(minor, {1, 5, 2, 16});
    PutChallenge(server);
    // VNC authentication has a SecurityResult in both 3.7 and 3.8, so the zero result is sent for
    // either minor.
    PutU32(server, 0);
    PutBytes(server, ServerInit(64, 32, Format32(), "desk"));
    Bytes client = ClientVersion(minor);
    PutU8(client, 2);
    PutBytes(client, ChallengeResponse());
    PutU8(client, 0);
    PutBytes(client, SetEncodingsBytes(5));
    return {"VncAuth" + std::to_string(minor), server, client,
            LoggedOn({"status:Server Support Version:" + VersionLine(minor),
                      "status:VNC authentication: not encrypted",
                      "status:VNC authentication is to be used", "status:Send Password!",
                      "status:Logon Result:0", "status:Logon Success!"}),
            false};
}

// VNC authentication refused with this result; in 3.8 the reason follows it.
NegotiationCase Refused(const std::string& name, int minor, std::uint32_t result,
                        const std::string& reason, const std::string& shown) {
    Bytes server = OfferTypes(minor, {2});
    PutChallenge(server);
    PutU32(server, result);
    if (minor == 8)
        PutReason(server, reason);
    Bytes client = ClientVersion(minor);
    PutU8(client, 2);
    PutBytes(client, ChallengeResponse());
    // %X of a 32-bit result needs at most eight digits plus the terminator, so 0xDEADBEEF gives
    // "DEADBEEF" and 1 gives "1".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%X", result);
    Events events{"status:Server Support Version:" + VersionLine(minor),
                  "status:VNC authentication: not encrypted",
                  "status:VNC authentication is to be used",
                  "status:Send Password!",
                  std::string("status:Logon Result:") + hex,
                  "status:Logon Fail!"};
    // A 3.7 server sends no reason, so the events go straight from Logon Fail to authfail and
    // close.
    if (minor == 8)
        events.push_back("status:Server's reason: " + shown);
    events.insert(events.end(), {"authfail", "close"});
    return {name, server, client, events, true};
}

// 3.8 security None, refused: no password was refused, the server's reason tells why.
NegotiationCase NoneRefused() {
    Bytes server = OfferTypes(8, {1});
    // A failing result with an empty reason; there is no authfail event, since no password was
    // involved.
    PutU32(server, 1);
    PutReason(server, "");
    Bytes client = ClientVersion(8);
    PutU8(client, 1);
    return {"NoneRefused",
            server,
            client,
            {"status:Server Support Version:" + VersionLine(8), "status:None: not encrypted",
             "status:no authentication is needed", "status:Logon Result:1", "status:Logon Fail!",
             "status:Server's reason: ", "close"},
            true};
}

NegotiationCase EmptyList(int minor) {
    Bytes server = OfferTypes(minor, {});
    // The zero-length list is followed by the server's reason in both minors, and the client sends
    // nothing past its version.
    PutReason(server, "No configured security type is supported by this viewer");
    return {"EmptyList" + std::to_string(minor),
            server,
            ClientVersion(minor),
            {"status:Server Support Version:" + VersionLine(minor), "status:Connection Fail!",
             "status:Server's reason: No configured security type is supported by this viewer",
             "close"},
            true};
}

// A length no reason needs, after an empty list or a failed result: refused unread.
NegotiationCase HugeReason(const std::string& name, bool afterResult, std::uint32_t length) {
    // With afterResult the server offers None and then fails the result; otherwise it sends an
    // empty list, and the reason length follows either way.
    Bytes server = OfferTypes(8, afterResult ? Bytes{1} : Bytes{});
    Bytes client = ClientVersion(8);
    Events events{"status:Server Support Version:" + VersionLine(8)};
    if (afterResult) {
        PutU32(server, 1);
        PutU8(client, 1);
        events.emplace_back("status:None: not encrypted");
        events.emplace_back("status:no authentication is needed");
    }
    // Only four reason bytes follow the length, so the viewer must refuse from the length alone;
    // 65537 is already refused and is reported by its value.
    PutU32(server, length);
    PutText(server, "some");
    events.push_back("status:Server's reason too long: " + std::to_string(length) + " bytes");
    events.emplace_back("close");
    return {name, server, client, events, true};
}

// A list of 255 types, none of which the control follows (VeNCrypt's 19 left out).
NegotiationCase NothingSupported() {
    Bytes types;
    std::string named;
    for (unsigned i = 0; i < 255; ++i) {
        // Trace: i=0 gives 3, i=15 gives 18, i=16 would give 19 so 253 is used instead, and i=250
        // wraps back to 3. So no entry is ever 1, 2 or 19.
        const unsigned type = i == 16 ? 253 : 3 + i % 250;
        types.push_back(static_cast<std::uint8_t>(type));
        // Joined with ", " so the string matches the expected status line exactly.
        named += (i == 0 ? "" : ", ") + std::to_string(type);
    }
    return {"NothingSupportedIn255",
            OfferTypes(8, types),
            ClientVersion(8),
            {"status:Server Support Version:" + VersionLine(8),
             "status:No supported security type: the server offers " + named, "close"},
            true};
}

// A list of 255 types whose last is None.
NegotiationCase NoneLastOf255() {
    // 254 types the viewer does not follow, then None; 3.7 has no SecurityResult for None, so
    // ServerInit follows at once.
    Bytes types(254, 0x80);
    types.push_back(1);
    Bytes server = OfferTypes(7, types);
    PutBytes(server, ServerInit(64, 32, Format32(), "desk"));
    Bytes client = ClientVersion(7);
    PutU8(client, 1);
    PutU8(client, 0);
    PutBytes(client, SetEncodingsBytes(5));
    return {"NoneLastOf255", server, client,
            LoggedOn({"status:Server Support Version:" + VersionLine(7),
                      "status:None: not encrypted", "status:no authentication is needed"}),
            false};
}

class VersionNegotiationTest : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(VersionNegotiationTest, EveryDelivery) {
    const NegotiationCase& c = GetParam();
    // Each cut pattern gets a fresh session, and SCOPED_TRACE names the pattern in any failure.
    for (const Cuts& cuts : EveryDelivery(c.server.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        // Set for every case; only the VNC authentication cases make the viewer use it.
        s.viewer.SetPassword(VersionPassword);
        ASSERT_TRUE(s.Open());
        s.Deliver(c.server, cuts);
        // A closing case waits for the close; otherwise the test waits until all expected client
        // bytes have arrived and expects the running state.
        if (c.closes) {
            ASSERT_TRUE(s.WaitClosed());
        } else {
            ASSERT_TRUE(s.peer.WaitReceived(c.client.size()));
            EXPECT_EQ(s.viewer.SessionState(), vsRunning);
        }
        // Comparing the whole stream also catches any byte the viewer sends after failing.
        EXPECT_EQ(s.peer.Received(), c.client);
        EXPECT_EQ(s.Events(), c.events);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Handshakes, VersionNegotiationTest,
    ::testing::Values(
        NoneLogOn(7), NoneLogOn(8), VncAuthLogOn(7), VncAuthLogOn(8),
        Refused("WrongPassword8", 8, 1, "Authentication failed", "Authentication failed"),
        Refused("TooManyAttempts8", 8, 2, "Too many\x1B[2J attempts", "Too many\\x1B[2J attempts"),
        Refused("GarbageResult8", 8, 0xDEADBEEF, "", ""), Refused("WrongPassword7", 7, 1, "", ""),
        NoneRefused(), EmptyList(7), EmptyList(8),
        HugeReason("HugeReasonForEmptyList", false, 0xFFFFFFFF),
        HugeReason("HugeReasonForResult", true, 0xFFFFFFFF),
        HugeReason("ReasonJustOverTheLimit", true, 64 * 1024 + 1), NothingSupported(),
        NoneLastOf255()),
    [](const auto& info) { return info.param.name; });

// The version answered to each the server may offer: 3.8 to 3.8 and to later major versions,
// 3.7 to 3.7, 3.3 (ending in a zero byte, as always) to 3.3 and to odd versions.
TEST(VersionNegotiationTest, AnswerToEachServerVersion) {
    struct Case {
        const char* server;
        std::string reply;
    };
    // The explicit length keeps the terminating zero byte, making 12 bytes; built from the literal
    // alone it would stop at 11.
    const std::string threeThree("RFB 003.003\0", 12);
    // Trace: 3.3 through 3.6, 3.889, 3.9 and 2.8 all get the 3.3 line, while 4.1 and 5.0 get 3.8.
    for (const Case& c :
         {Case{"RFB 003.003\n", threeThree}, Case{"RFB 003.004\n", threeThree},
          Case{"RFB 003.005\n", threeThree}, Case{"RFB 003.006\n", threeThree},
          Case{"RFB 003.889\n", threeThree}, Case{"RFB 003.009\n", threeThree},
          Case{"RFB 002.008\n", threeThree}, Case{"RFB 003.007\n", "RFB 003.007\n"},
          Case{"RFB 003.008\n", "RFB 003.008\n"}, Case{"RFB 004.001\n", "RFB 003.008\n"},
          Case{"RFB 005.000\n", "RFB 003.008\n"}}) {
        SCOPED_TRACE(c.server);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(ServerVersion(c.server)));
        ASSERT_TRUE(s.peer.WaitReceived(12));
        EXPECT_EQ(s.peer.Received(), Bytes(c.reply.begin(), c.reply.end()));
        // Only the version status is expected, since nothing after the version line is delivered.
        EXPECT_EQ(s.Events(), Events{std::string("status:Server Support Version:") + c.server});
    }
}

} // namespace
} // namespace corvex::viewer::test
