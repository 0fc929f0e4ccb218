// The 32-bit security type is decided by its lowest-order byte alone: values whose upper
// bytes are set act as none, VNC authentication or failure.

#include "rfb/ScriptedSession.h"
#include "viewer/auth/VncAuth.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

const VncChallenge TypeTestChallenge = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char* const Password = "lowbyte";

// What the control does after its version reply.
struct SecurityCase {
    const char* name;
    std::uint32_t type;
    std::vector<std::string> statusLines; // after the server's version
    Bytes sent;                           // after the version reply
    TSessionState state;
    bool closes;
};

void PrintTo(const SecurityCase& c, std::ostream* os) {
    *os << c.name;
}

SecurityCase ActsAsNone(const char* name, std::uint32_t type) {
    return {name, type, {"no authentication is needed"}, {0}, vsServerInit, false};
}

SecurityCase ActsAsVncAuthentication(const char* name, std::uint32_t type) {
    const VncChallenge response = EncryptChallenge(Password, TypeTestChallenge);
    return {name,
            type,
            {"VNC authentication is to be used20", "Send Password!"},
            Bytes(response.begin(), response.end()),
            vsSecurityResult,
            false};
}

SecurityCase ActsAsFailure(const char* name, std::uint32_t type) {
    return {name, type, {"Connection Fail!"}, {}, vsProtocolVersion, true};
}

class SecurityTypeTest : public ::testing::TestWithParam<SecurityCase> {};

// The server sends its version, then the type and a challenge together (the challenge is
// only read after type 2; after type 1 its bytes begin a ServerInit that stays incomplete).
TEST_P(SecurityTypeTest, LowestByteDecides) {
    const SecurityCase& c = GetParam();
    ScriptedSession s;
    s.viewer.SetPassword(Password);
    ASSERT_TRUE(s.Open());
    Bytes server = ServerVersion();
    PutU32(server, c.type);
    server.insert(server.end(), TypeTestChallenge.begin(), TypeTestChallenge.end());
    ASSERT_TRUE(s.Deliver(server, {12}));

    Bytes sent;
    PutText(sent, "RFB 003.003");
    PutU8(sent, 0);
    PutBytes(sent, c.sent);
    // A close ends the wait at once, expected or not.
    ASSERT_TRUE(PumpUntil(
        [&] { return s.Closed() || (!c.closes && s.peer.Received().size() >= sent.size()); }));
    EXPECT_EQ(s.peer.Received(), sent);
    const std::vector<std::string> lines = s.StatusLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.statusLines);
    EXPECT_EQ(s.viewer.SessionState(), c.state);
    EXPECT_EQ(s.Closed(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    UpperBytesSet, SecurityTypeTest,
    ::testing::Values(ActsAsNone("NoneWithSecondByte", 0x00000101),
                      ActsAsNone("NoneWithTopByte", 0x02000001),
                      ActsAsVncAuthentication("VncAuthenticationWithSecondByte", 0x00000102),
                      ActsAsVncAuthentication("VncAuthenticationWithEveryUpperByte", 0xFFFFFF02),
                      ActsAsFailure("FailureWithSecondByte", 0x00000100)),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::viewer::test
