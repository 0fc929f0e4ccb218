// The VeNCrypt negotiation up to the start of TLS, under each encryption policy: the version,
// the subtype list, the subtype chosen, the server's acknowledgements, the refusals, and
// Plain without TLS where the user allowed it; whole and split at every byte.

#include "rfb/ScriptedSession.h"
#include "rfb/SecurityExchange.h"
#include "viewer/auth/VncAuth.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using Lines = std::vector<std::string>;

// Fixed challenge bytes the scripted server sends for VNC authentication. The expected response is
// computed from them with the same password, so no case depends on their particular values.
const VncChallenge ClearChallenge = {0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78,
                                     0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0};
const char* const VeNCryptPassword = "s3cret";
// 5 and 6 bytes long, the lengths PlainInClear sends ahead of them.
const char* const VeNCryptUser = "alice";

// How a case ends.
enum class Ending {
    StartsTls, // the client turns to TLS after the server's acknowledgement
    Closes,    // the client ends the session
    Runs,      // the session runs
};

// One parameterised scenario: the whole server script, the exact client bytes expected before TLS,
// the events, and how the session ends. user defaults to VeNCryptUser and is cleared only where a
// missing user name is tested.
struct VeNCryptCase {
    std::string name;
    EncryptionPolicy policy;
    Bytes server;
    Bytes client; // everything the control sends before TLS
    Lines events; // up to the start of TLS, or all of them
    Ending ending;
    std::string user = VeNCryptUser;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const VeNCryptCase& c, std::ostream* os) {
    *os << c.name;
}

Lines Opening(int minor) {
    return {"status:Server Support Version:" + VersionLine(minor)};
}

// A 3.8 server that offers these types, and the control's answer choosing VeNCrypt; then the
// server's VeNCrypt version and the client's.
struct VeNCryptOpening {
    Bytes server;
    Bytes client;
    Lines events;
};

// Type 19 is VeNCrypt here: once the client picks it, the session reports VeNCrypt in use and the
// server sends its version as two bytes.
VeNCryptOpening ChoosesVeNCrypt(const Bytes& types, std::uint8_t major = 0, std::uint8_t minor = 2,
                                int rfbMinor = 8) {
    VeNCryptOpening o{OfferTypes(rfbMinor, types), ClientVersion(rfbMinor), Opening(rfbMinor)};
    PutU8(o.client, 19);
    o.events.emplace_back("status:VeNCrypt is to be used");
    PutU8(o.server, major);
    PutU8(o.server, minor);
    o.events.push_back("status:Server VeNCrypt version: " + std::to_string(major) + "." +
                       std::to_string(minor));
    return o;
}

// The version accepted (both sides at 0.2) and the subtype list.
void PutSubtypes(VeNCryptOpening& o, const std::vector<std::uint32_t>& subtypes) {
    // The client answers 0.2, and the server's 0 accepts it. The server then lists its subtypes as
    // a one-byte count and 32-bit values, so at most 255 fit.
    PutU8(o.client, 0);
    PutU8(o.client, 2);
    PutU8(o.server, 0);
    PutU8(o.server, static_cast<unsigned>(subtypes.size()));
    for (const std::uint32_t s : subtypes)
        PutU32(o.server, s);
}

// The subtype chosen and, for TLS subtypes, acknowledged by the server.
VeNCryptCase TurnsToTls(const std::string& name, EncryptionPolicy policy,
                        const std::vector<std::uint32_t>& subtypes, std::uint32_t chosen,
                        const std::string& chosenName, const Bytes& types = {2, 19, 1},
                        int rfbMinor = 8) {
    VeNCryptOpening o = ChoosesVeNCrypt(types, 0, 2, rfbMinor);
    PutSubtypes(o, subtypes);
    // The client names its choice as a 32-bit value, and the server's 1 acknowledges it; the
    // expected events stop at Starting TLS.
    PutU32(o.client, chosen);
    PutU8(o.server, 1);
    o.events.insert(o.events.end(),
                    {"status:VeNCrypt " + chosenName + " is to be used", "status:Starting TLS"});
    return {name, policy, o.server, o.client, o.events, Ending::StartsTls};
}

// Appends the refusal's status and a close, and leaves the expected client bytes as they are, so
// no further byte may go out.
VeNCryptCase EndsWith(const std::string& name, EncryptionPolicy policy, VeNCryptOpening o,
                      const std::string& message) {
    o.events.push_back("status:" + message);
    o.events.emplace_back("close");
    return {name, policy, o.server, o.client, o.events, Ending::Closes};
}

// The client names no subtype here: it stops once the list is read.
VeNCryptCase SubtypesRefused(const std::string& name, EncryptionPolicy policy,
                             const std::vector<std::uint32_t>& subtypes,
                             const std::string& message) {
    VeNCryptOpening o = ChoosesVeNCrypt({19});
    PutSubtypes(o, subtypes);
    return EndsWith(name, policy, o, message);
}

std::vector<VeNCryptCase> TlsCases() {
    using enum EncryptionPolicy;
    // Together these pin a preference order: X509Plain (262), X509Vnc (261), X509None (260),
    // TLSPlain (259), TLSVnc (258), TLSNone (257). Plain (256) and 263 are never chosen, and under
    // Prefer, VeNCrypt wins over types 1 and 2 on a 3.7 server too.
    return {
        TurnsToTls("X509PlainFirst", Prefer, {256, 257, 258, 259, 260, 261, 262, 263}, 262,
                   "X509Plain"),
        TurnsToTls("X509VncBeforeTls", Prefer, {258, 261, 256}, 261, "X509Vnc"),
        TurnsToTls("X509NoneBeforeTlsPlain", Prefer, {259, 260}, 260, "X509None"),
        TurnsToTls("TlsPlainBeforeTlsVnc", Prefer, {257, 258, 259}, 259, "TLSPlain"),
        TurnsToTls("TlsVncBeforeTlsNone", Prefer, {257, 258}, 258, "TLSVnc"),
        TurnsToTls("TlsNoneBeforePlain", Prefer, {256, 257}, 257, "TLSNone"),
        TurnsToTls("VeNCryptBeforeVncAuth37", Prefer, {261}, 261, "X509Vnc", {1, 2, 19}, 7),
        TurnsToTls("AlwaysTakesTls", Always, {256, 258}, 258, "TLSVnc", {2, 19}),
        TurnsToTls("OtherTypesInTheList", Prefer, {2, 1, 16, 257}, 257, "TLSNone"),
        []() {
            // 254 copies of 263 then 257 make the 255 entries a one-byte count allows, so TLSNone
            // is found only at the end.
            std::vector<std::uint32_t> many(254, 263);
            many.push_back(257);
            return TurnsToTls("TlsNoneLastOf255", Always, many, 257, "TLSNone");
        }(),
    };
}

std::vector<VeNCryptCase> RefusalCases() {
    using enum EncryptionPolicy;
    // Each policy refuses with its own message; subtypes 2, 263 and 300 are not followed.
    std::vector<VeNCryptCase> all{
        SubtypesRefused("AlwaysWithPlainOnly", Always, {256},
                        "Encryption is required, but the server offers no encrypted log-on "
                        "(VeNCrypt subtypes: Plain)"),
        SubtypesRefused("PreferWithPlainOnly", Prefer, {256, 263},
                        "The server offers only VeNCrypt Plain, which sends the password "
                        "unencrypted: allow unencrypted log-on to use it"),
        SubtypesRefused("NeverWithTlsOnly", Never, {258, 261},
                        "Encryption is turned off, but the server offers only encrypted VeNCrypt "
                        "subtypes: TLSVnc, X509Vnc"),
        SubtypesRefused("NoSubtypeFollowed", Prefer, {2, 263, 300},
                        "No supported VeNCrypt subtype: the server offers 2, 263, 300"),
        SubtypesRefused("EmptySubtypeList", Prefer, {}, "The server offers no VeNCrypt subtype"),
    };
    {
        // Subtypes 263 through 517, 255 in all, none followed, and each is named in the message
        // separated by commas.
        std::vector<std::uint32_t> many;
        std::string named;
        for (std::uint32_t i = 0; i < 255; ++i) {
            many.push_back(263 + i);
            named += (i == 0 ? "" : ", ") + std::to_string(263 + i);
        }
        all.push_back(SubtypesRefused("NothingFollowedIn255", Prefer, many,
                                      "No supported VeNCrypt subtype: the server offers " + named));
    }
    {
        // Without type 19 on offer, Always ends the session after the version, before the client
        // picks any type.
        Bytes server = OfferTypes(8, {2, 1});
        all.push_back({"AlwaysWithoutVeNCrypt", Always, server, ClientVersion(8),
                       Lines{Opening(8)[0],
                             "status:Encryption is required, but the server offers no encrypted "
                             "log-on (security types: 2, 1)",
                             "close"},
                       Ending::Closes});
    }
    // Version 0.1 is refused before the client answers anything.
    all.push_back(EndsWith("VersionTooOld", Prefer, ChoosesVeNCrypt({19}, 0, 1),
                           "The server speaks VeNCrypt 0.1, older than the 0.2 this viewer "
                           "speaks"));
    {
        // A later version is answered with 0.2, which this server refuses.
        VeNCryptOpening o = ChoosesVeNCrypt({19}, 9, 9);
        // The client's 0.2 answer goes out, and the server's nonzero byte refuses it.
        PutU8(o.client, 0);
        PutU8(o.client, 2);
        PutU8(o.server, 1);
        all.push_back(
            EndsWith("LaterVersionRefuses", Prefer, o, "The server refused VeNCrypt 0.2"));
    }
    // Only an acknowledgement of 1 starts TLS; 0, 2 and 255 each end the session after the choice.
    for (const std::uint8_t ack : {0, 2, 255}) {
        VeNCryptOpening o = ChoosesVeNCrypt({19});
        PutSubtypes(o, {258});
        PutU32(o.client, 258);
        PutU8(o.server, ack);
        o.events.emplace_back("status:VeNCrypt TLSVnc is to be used");
        all.push_back(EndsWith("SubtypeAck" + std::to_string(ack), Prefer, o,
                               "The server refused VeNCrypt TLSVnc"));
    }
    return all;
}

// A later VeNCrypt version is answered with 0.2 and the negotiation goes on.
VeNCryptCase LaterVersionAccepted() {
    // 9.9 is newer than 0.2. The client still answers 0.2, and the 0 that PutSubtypes writes
    // accepts it.
    VeNCryptOpening o = ChoosesVeNCrypt({19}, 9, 9);
    PutSubtypes(o, {261});
    PutU32(o.client, 261);
    PutU8(o.server, 1);
    o.events.insert(o.events.end(),
                    {"status:VeNCrypt X509Vnc is to be used", "status:Starting TLS"});
    return {"LaterVersionAccepted", EncryptionPolicy::Prefer, o.server, o.client, o.events,
            Ending::StartsTls};
}

// Plain without TLS, allowed when encryption is turned off; the result as the server gives it.
VeNCryptCase PlainInClear(const std::string& name, std::uint32_t result) {
    // Under Never, Plain is picked though TLS subtypes come before it in the list.
    VeNCryptOpening o = ChoosesVeNCrypt({19});
    PutSubtypes(o, {258, 256, 261});
    // Plain sends the two lengths first, 5 for the user and 6 for the password, then both texts.
    PutU32(o.client, 256);
    PutU32(o.client, 5);
    PutU32(o.client, 6);
    PutText(o.client, VeNCryptUser);
    PutText(o.client, VeNCryptPassword);
    PutU32(o.server, result);
    o.events.insert(o.events.end(),
                    {"status:VeNCrypt Plain is to be used", "status:VeNCrypt Plain: not encrypted",
                     "status:Send user name and password!"});
    // A nonzero result is followed by a reason and ends in an authentication failure and a close;
    // result 0 goes on to ServerInit.
    if (result != 0) {
        PutReason(o.server, "Authentication failed");
        o.events.insert(o.events.end(),
                        {"status:Logon Result:1", "status:Logon Fail!",
                         "status:Server's reason: Authentication failed", "authfail", "close"});
        return {name, EncryptionPolicy::Never, o.server, o.client, o.events, Ending::Closes};
    }
    PutBytes(o.server, ServerInit(64, 32, Format32(), "desk"));
    PutU8(o.client, 0);
    PutBytes(o.client, SetEncodingsBytes(5));
    o.events.insert(o.events.end(), {"status:Logon Result:0", "status:Logon Success!"});
    return {name, EncryptionPolicy::Never, o.server, o.client, LoggedOn(o.events), Ending::Runs};
}

VeNCryptCase PlainWithoutUser() {
    VeNCryptOpening o = ChoosesVeNCrypt({19});
    PutSubtypes(o, {256});
    PutU32(o.client, 256);
    o.events.emplace_back("status:VeNCrypt Plain is to be used");
    o.events.emplace_back("status:VeNCrypt Plain: not encrypted");
    VeNCryptCase c =
        EndsWith("PlainWithoutUser", EncryptionPolicy::Never, o,
                 "The server asks for a user name: give one in the dialog or with --user");
    // An empty user name stops the client after it names Plain, before any length or text goes
    // out.
    c.user.clear();
    return c;
}

// Encryption turned off: VNC authentication goes before VeNCrypt.
VeNCryptCase NeverTakesVncAuth() {
    // 19 is offered first, but under Never the client takes 2, VNC authentication.
    Bytes server = OfferTypes(8, {19, 2});
    server.insert(server.end(), ClearChallenge.begin(), ClearChallenge.end());
    PutU32(server, 0);
    PutBytes(server, ServerInit(64, 32, Format32(), "desk"));
    Bytes client = ClientVersion(8);
    PutU8(client, 2);
    // The response is the challenge encrypted with the password the session sets, so the expected
    // bytes follow from that password.
    const VncChallenge response = EncryptChallenge(VeNCryptPassword, ClearChallenge);
    client.insert(client.end(), response.begin(), response.end());
    PutU8(client, 0);
    PutBytes(client, SetEncodingsBytes(5));
    return {"NeverTakesVncAuth",
            EncryptionPolicy::Never,
            server,
            client,
            LoggedOn({Opening(8)[0], "status:VNC authentication: not encrypted",
                      "status:VNC authentication is to be used", "status:Send Password!",
                      "status:Logon Result:0", "status:Logon Success!"}),
            Ending::Runs};
}

std::vector<VeNCryptCase> AllCases() {
    std::vector<VeNCryptCase> all = TlsCases();
    const std::vector<VeNCryptCase> refusals = RefusalCases();
    all.insert(all.end(), refusals.begin(), refusals.end());
    all.insert(all.end(),
               {LaterVersionAccepted(), PlainInClear("PlainInClear", 0),
                PlainInClear("PlainInClearRefused", 1), PlainWithoutUser(), NeverTakesVncAuth()});
    return all;
}

class VeNCryptNegotiationTest : public ::testing::TestWithParam<VeNCryptCase> {};

// Where TLS starts, the scripted server has no TLS to offer: it hangs up once the client has
// sent everything before its first TLS message, and the handshake fails.
TEST_P(VeNCryptNegotiationTest, EveryDelivery) {
    const VeNCryptCase& c = GetParam();
    // Each case runs once per split of the server script, each time on a fresh session.
    for (const Cuts& cuts : EveryDelivery(c.server.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        s.viewer.SetPassword(VeNCryptPassword);
        s.viewer.SetUserName(c.user);
        s.viewer.SetEncryption(c.policy);
        ASSERT_TRUE(s.Open());
        // Deliver's result is not asserted here; each ending is checked through the waits below.
        s.Deliver(c.server, cuts);
        switch (c.ending) {
        case Ending::Closes:
            ASSERT_TRUE(s.WaitClosed());
            break;
        case Ending::Runs:
            // For Runs, the session must be running once the peer holds all the expected client
            // bytes.
            ASSERT_TRUE(s.peer.WaitReceived(c.client.size()));
            EXPECT_EQ(s.viewer.SessionState(), vsRunning);
            break;
        case Ending::StartsTls:
            // Waits for the client's first byte past the scripted ones (its first TLS message) or
            // for an early close.
            ASSERT_TRUE(PumpUntil(
                [&] { return s.Closed() || s.peer.Received().size() > c.client.size(); }));
            break;
        }
        Bytes sent = s.peer.Received();
        if (c.ending == Ending::StartsTls) {
            // Hanging up is what fails the handshake, which produces the failure status and the
            // close checked below.
            s.peer.Close();
            ASSERT_TRUE(s.WaitClosed());
        }
        Lines events = s.Events();
        if (c.ending == Ending::StartsTls) {
            // Only the pre-TLS bytes are compared, since anything after them belongs to the
            // client's TLS message.
            sent.resize(std::min(sent.size(), c.client.size()));
            ASSERT_GE(events.size(), c.events.size() + 2);
            // rfind from position 0 returns 0 only when the event starts with the prefix, so the
            // failure's detail text may vary.
            EXPECT_EQ(events[c.events.size()].rfind("status:TLS handshake failed: ", 0), 0u)
                << events[c.events.size()];
            EXPECT_EQ(events.back(), "close");
            // Trimmed so that the remaining events compare exactly with the case's own.
            events.resize(c.events.size());
        }
        EXPECT_EQ(sent, c.client);
        EXPECT_EQ(events, c.events);
    }
}

INSTANTIATE_TEST_SUITE_P(Negotiations, VeNCryptNegotiationTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

// Bytes in clear right after the acknowledgement, where the server's first TLS message
// should be (it sends none before the client's): the session ends before TLS starts.
TEST(VeNCryptNegotiationTest, ClearBytesWhereTlsStarts) {
    VeNCryptCase c = TurnsToTls("ClearAfterAck", EncryptionPolicy::Prefer, {258}, 258, "TLSVnc");
    // Plain text arrives where the client expects TLS. The last expected event becomes the
    // clear-data status instead of Starting TLS, followed by a close.
    PutText(c.server, "RFB 003.008\n");
    c.events.back() = "status:The server sent data in clear where TLS should start";
    c.events.emplace_back("close");
    ScriptedSession s;
    ASSERT_TRUE(s.Open());
    s.Deliver(c.server);
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.peer.Received(), c.client);
    EXPECT_EQ(s.Events(), c.events);
}

// A 3.3 server chooses the type itself, and offers nothing encrypted: refused when encryption
// is required, before any password goes out.
TEST(VeNCryptNegotiationTest, EncryptionRequiredRefusesRfb33) {
    for (const std::uint32_t type : {1u, 2u}) {
        SCOPED_TRACE(type);
        ScriptedSession s;
        s.viewer.SetPassword(VeNCryptPassword);
        s.viewer.SetEncryption(EncryptionPolicy::Always);
        ASSERT_TRUE(s.Open());
        // A 3.3 server sends its version, then the type it chose as a 32-bit value, then the
        // challenge.
        Bytes server = ServerVersion();
        PutU32(server, type);
        server.insert(server.end(), ClearChallenge.begin(), ClearChallenge.end());
        s.Deliver(server);
        ASSERT_TRUE(s.WaitClosed());
        // Only the client's 12-byte version reply may go out; nothing answers the challenge.
        const std::string rfb33Version("RFB 003.003\0", 12);
        EXPECT_EQ(s.peer.Received(), Bytes(rfb33Version.begin(), rfb33Version.end()));
        EXPECT_EQ(s.Events(),
                  (Lines{"status:Server Support Version:RFB 003.003\n",
                         std::string("status:Encryption is required, but the server offers no "
                                     "encrypted log-on (RFB 3.3, ") +
                             (type == 1 ? "None" : "VNC authentication") + ")",
                         "close"}));
    }
}

// What the session tells of its protection, as the window title and Connection Info show it.
TEST(VeNCryptNegotiationTest, SecurityOfPlainInClear) {
    const VeNCryptCase c = PlainInClear("Security", 0);
    ScriptedSession s;
    s.viewer.SetPassword(VeNCryptPassword);
    s.viewer.SetUserName(VeNCryptUser);
    s.viewer.SetEncryption(EncryptionPolicy::Never);
    ASSERT_TRUE(s.Open());
    s.Deliver(c.server);
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
    // Type 19 with subtype 256 is VeNCrypt Plain, reported as not encrypted and with no
    // certificate accepted.
    EXPECT_EQ(s.viewer.Security().securityType, 19);
    EXPECT_EQ(s.viewer.Security().vencryptSubtype, 256u);
    EXPECT_FALSE(s.viewer.Security().Encrypted());
    EXPECT_FALSE(s.viewer.Security().certificateAccepted);
}

} // namespace
} // namespace corvex::viewer::test
