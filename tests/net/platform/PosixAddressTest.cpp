// Address text and byte order conversions of the POSIX provider.

#include "net/binding/SocketBinding.h"
#include "support/PosixTestSupport.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>

namespace corvex::net::posixtest {
namespace {

// Checks the POSIX provider's Winsock-style address helpers against their usual results: inet_addr
// over a table of accepted and refused texts, one test per row, then inet_ntoa, inet_pton,
// inet_ntop and the port byte swap. Each row pairs a text with the value expected in host order,
// which the test turns into network order before comparing, and each test holds a PosixLibrary
// while it calls the ws functions.
struct AddressCase {
    const char* text;
    std::uint32_t hostOrder; // INADDR_NONE_ for a refusal
};

// Lets GoogleTest show a row by its quoted text in test output.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

// "1.2.3.4x" becomes Text_1_2_3_4x: test names allow only letters, digits and '_'.
std::string CaseName(const ::testing::TestParamInfo<AddressCase>& info) {
    std::string name = "Text_";
    for (const char c : std::string(info.param.text)) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    // The row index keeps names distinct when two texts differ only in replaced characters; the
    // empty text at index 13 becomes Text__13.
    return name + "_" + std::to_string(info.index);
}

class PosixInetAddrTest : public ::testing::TestWithParam<AddressCase> {
protected:
    PosixLibrary library;
};

TEST_P(PosixInetAddrTest, ParsesAsTheSocketLibraryDoes) {
    const std::uint32_t network = ws::inet_addr(GetParam().text);
    const std::uint32_t expected = GetParam().hostOrder;
    const std::uint32_t expectedNetwork = (expected >> 24) | ((expected >> 8) & 0xFF00) |
                                          ((expected << 8) & 0xFF0000) | (expected << 24);
    EXPECT_EQ(network, expectedNetwork) << '"' << GetParam().text << '"';
}

// Accepted forms follow the classic inet_addr rules: the last part fills all remaining bytes, so
// 127.1 is 0x7F000001 and 1.2.3 is 0x01020003; a leading 0 means octal and 0x hex, so 010 is 8 and
// 08 is refused; 1.16777216 is refused since 16777215 is the most three bytes hold.
INSTANTIATE_TEST_SUITE_P(
    Texts, PosixInetAddrTest,
    ::testing::Values(AddressCase{"127.0.0.1", 0x7F000001}, AddressCase{"10.0.0.1", 0x0A000001},
                      AddressCase{"255.255.255.255", 0xFFFFFFFF},
                      AddressCase{"0.0.0.0", 0x00000000}, AddressCase{"127.1", 0x7F000001},
                      AddressCase{"1.2.3", 0x01020003}, AddressCase{"1.16777215", 0x01FFFFFF},
                      AddressCase{"4294967295", 0xFFFFFFFF}, AddressCase{"0x7f.1", 0x7F000001},
                      AddressCase{"010.0.0.1", 0x08000001}, AddressCase{"0XA.0.0.1", 0x0A000001},
                      AddressCase{" 10.0.0.1", 0x0A000001}, AddressCase{"10.0.0.1 ", 0x0A000001},
                      AddressCase{"", INADDR_NONE_}, AddressCase{" ", INADDR_NONE_},
                      AddressCase{"1.2.3.4.5", INADDR_NONE_},
                      AddressCase{"256.1.1.1", INADDR_NONE_},
                      AddressCase{"1.2.3.256", INADDR_NONE_}, AddressCase{"1..2.3", INADDR_NONE_},
                      AddressCase{".1.2.3", INADDR_NONE_}, AddressCase{"1.2.3.", INADDR_NONE_},
                      AddressCase{"1.2.3.4x", INADDR_NONE_}, AddressCase{"08.1.1.1", INADDR_NONE_},
                      AddressCase{"0x", INADDR_NONE_}, AddressCase{"1.16777216", INADDR_NONE_},
                      AddressCase{"4294967296", INADDR_NONE_},
                      AddressCase{"localhost", INADDR_NONE_}, AddressCase{"-1", INADDR_NONE_}),
    CaseName);

TEST(PosixAddressTest, NullTextIsRefused) {
    PosixLibrary library;
    EXPECT_EQ(ws::inet_addr(nullptr), INADDR_NONE_);
}

TEST(PosixAddressTest, DottedTextRoundTripsThroughPerThreadStorage) {
    PosixLibrary library;
    const InAddr in{ws::inet_addr("192.168.1.10")};
    // text points into storage for this thread and is checked again after the other thread's call.
    const char* text = ws::inet_ntoa(in);
    EXPECT_STREQ(text, "192.168.1.10");
    std::string other;
    std::thread thread([&] { other = ws::inet_ntoa(InAddr{ws::inet_addr("10.0.0.1")}); });
    thread.join();
    EXPECT_EQ(other, "10.0.0.1");
    EXPECT_STREQ(text, "192.168.1.10") << "another thread's call leaves this one's text alone";
}

// Either family's text, read and written back in its usual form; a text that is not an
// address of the family gives 0, an unknown family WSAEAFNOSUPPORT.
TEST(PosixAddressTest, AddressTextsOfEitherFamily) {
    PosixLibrary library;
    const struct {
        int family;
        const char* text;
        const char* usual; // null: not an address of the family
    } cases[] = {
        {AF_INET6_, "::1", "::1"},           {AF_INET6_, "0:0:0:0:0:0:0:1", "::1"},
        {AF_INET6_, "FE80::0:2", "fe80::2"}, {AF_INET6_, "::ffff:127.0.0.1", "::ffff:127.0.0.1"},
        {AF_INET6_, "127.0.0.1", nullptr},   {AF_INET6_, "[::1]", nullptr},
        {AF_INET6_, "localhost", nullptr},   {AF_INET_, "10.0.0.1", "10.0.0.1"},
        {AF_INET_, "::1", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        In6Addr bytes;
        const int read = ws::inet_pton(c.family, c.text, &bytes);
        ASSERT_EQ(read, c.usual != nullptr ? 1 : 0);
        if (read == 1) {
            // INET6_ADDRSTRLEN_ leaves room for the longest text of either family.
            char text[INET6_ADDRSTRLEN_] = {};
            EXPECT_STREQ(ws::inet_ntop(c.family, &bytes, text, sizeof text), c.usual);
        }
    }
    In6Addr bytes;
    // A family that is neither AF_INET_ nor AF_INET6_ gives SOCKET_ERROR rather than 0.
    EXPECT_EQ(ws::inet_pton(17, "::1", &bytes), SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), 10047); // address family not supported
    ASSERT_EQ(ws::inet_pton(AF_INET6_, "::1", &bytes), 1);
    // ::1 needs 4 bytes with its terminator, one more than tooSmall holds.
    char tooSmall[3] = {};
    EXPECT_EQ(ws::inet_ntop(AF_INET6_, &bytes, tooSmall, sizeof tooSmall), nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEFAULT);
}

TEST(PosixAddressTest, PortsSwapToNetworkOrderAndBack) {
    PosixLibrary library;
    // 5900 is 0x170C, so swapping its two bytes gives 0x0C17 on a little-endian host.
    EXPECT_EQ(ws::htons(5900), 0x0C17);
    EXPECT_EQ(ws::ntohs(ws::htons(5900)), 5900);
}

} // namespace
} // namespace corvex::net::posixtest
