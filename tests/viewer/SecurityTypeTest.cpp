// The 32-bit security type is decided by its lowest-order byte alone: values whose upper
// bytes are set act as none, VNC authentication or failure.

#include "SessionHarness.h"
#include "viewer/auth/VncAuth.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::viewer::test {
namespace {

const VncChallenge Challenge = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char* const Password = "lowbyte";

enum class Acts { AsNone, AsVncAuthentication, AsFailure };

struct SecurityCase {
    const char* name;
    std::uint32_t type;
    Acts acts;
};

void PrintTo(const SecurityCase& c, std::ostream* os) {
    *os << c.name;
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
    server.insert(server.end(), Challenge.begin(), Challenge.end());
    ASSERT_TRUE(s.Deliver(server, {12}));

    Bytes reply;
    PutText(reply, "RFB 003.003");
    PutU8(reply, 0);
    switch (c.acts) {
    case Acts::AsNone:
        PutU8(reply, 0); // ClientInit, not shared
        ASSERT_TRUE(s.peer.WaitReceived(reply.size()));
        EXPECT_EQ(s.StatusLines().at(1), "no authentication is needed");
        EXPECT_EQ(s.viewer.SessionState(), vsServerInit);
        break;
    case Acts::AsVncAuthentication: {
        const VncChallenge response = EncryptChallenge(Password, Challenge);
        reply.insert(reply.end(), response.begin(), response.end());
        ASSERT_TRUE(s.peer.WaitReceived(reply.size()));
        EXPECT_EQ(s.StatusLines().at(1), "VNC authentication is to be used20");
        EXPECT_EQ(s.StatusLines().at(2), "Send Password!");
        EXPECT_EQ(s.viewer.SessionState(), vsSecurityResult);
        break;
    }
    case Acts::AsFailure:
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.StatusLines().at(1), "Connection Fail!");
        EXPECT_EQ(s.viewer.SessionState(), vsProtocolVersion);
        break;
    }
    EXPECT_FALSE(s.Closed() && c.acts != Acts::AsFailure);
    EXPECT_EQ(s.peer.Received(), reply);
}

INSTANTIATE_TEST_SUITE_P(
    UpperBytesSet, SecurityTypeTest,
    ::testing::Values(
        SecurityCase{"NoneWithSecondByte", 0x00000101, Acts::AsNone},
        SecurityCase{"NoneWithTopByte", 0x02000001, Acts::AsNone},
        SecurityCase{"VncAuthenticationWithSecondByte", 0x00000102, Acts::AsVncAuthentication},
        SecurityCase{"VncAuthenticationWithEveryUpperByte", 0xFFFFFF02, Acts::AsVncAuthentication},
        SecurityCase{"FailureWithSecondByte", 0x00000100, Acts::AsFailure}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::viewer::test
