/*
 * Feeds hand-built client byte sequences to ClientMessages once whole and once a byte at a time,
 * so splitting must never change where messages end. Each case states whether a SetEncodings was
 * completed and whether every message type was known.
 */
#include "rfb/ClientMessages.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace corvex::bench {
namespace {

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool encodingsSeen;
    bool valid;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<Case>& Cases() {
    // AfterPixelFormatAndRequest is 20 + 10 bytes followed by a SetEncodings that lists 2
    // encodings in 12 bytes.
    static const std::vector<Case> cases{
        {"SetEncodingsAlone", {2, 0, 0, 1, 0, 0, 0, 5}, true, true},
        {"SetEncodingsWithoutItsLastByte", {2, 0, 0, 1, 0, 0, 0}, false, true},
        {"NoEncodingsListed", {2, 0, 0, 0}, true, true},
        {"AfterPixelFormatAndRequest",
         {0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0, // SetPixelFormat
          3, 0, 0, 0, 0, 0, 4, 0, 3, 0,                               // FramebufferUpdateRequest
          2, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0},
         true,
         true},
        // A cut text whose bytes look like a SetEncodings is skipped as text.
        {"CutTextHidingAnEncodingsMessage", {6, 0, 0, 0, 0, 0, 0, 4, 2, 0, 0, 0}, false, true},
        {"KeyAndPointerEvents", {4, 1, 0, 0, 0, 0, 0, 97, 5, 0, 0, 10, 0, 20}, false, true},
        {"UnknownType", {7}, false, false},
    };
    return cases;
}

class ClientMessagesTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClientMessagesTest, WholeAndByteByByteAgree) {
    const Case& c = GetParam();
    support::ClientMessages whole;
    EXPECT_EQ(whole.Feed(c.bytes.data(), c.bytes.size()), c.valid);
    EXPECT_EQ(whole.EncodingsSeen(), c.encodingsSeen);

    support::ClientMessages pieces;
    bool valid = true;
    for (const std::uint8_t byte : c.bytes)
        valid = pieces.Feed(&byte, 1) && valid;
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(pieces.EncodingsSeen(), c.encodingsSeen);
}

INSTANTIATE_TEST_SUITE_P(Messages, ClientMessagesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Case names become test names, so each must be unique and a valid
                             // identifier.
                             return info.param.name;
                         });

} // namespace
} // namespace corvex::bench
