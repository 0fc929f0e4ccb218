/*
 * Tests the clipboard text conversions: Utf8ToLatin1 turns each UTF-8 character into one Latin-1
 * byte or a '?', and Latin1ToUtf8 goes the other way. WithCrLfLineEnds and WithLfLineEnds convert
 * line ends. Cases come as TextCase values, whose name labels each instantiated test.
 */
#include "viewer/clipboard/ClipboardText.h"

#include <gtest/gtest.h>
#include <string>

namespace corvex::viewer {
namespace {

struct TextCase {
    const char* name;
    std::string in;
    std::string out;
};

// gtest prints a parameter through this overload, so failures show the case name instead of raw
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToLatin1Test : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf8ToLatin1Test, EachCharacterBecomesOneByte) {
    EXPECT_EQ(Utf8ToLatin1(GetParam().in), GetParam().out);
}

// Every character outside Latin-1 shows as one '?', an emoji (outside the 16-bit range) too;
// so does every byte that is not part of a valid sequence.
INSTANTIATE_TEST_SUITE_P(Characters, Utf8ToLatin1Test,
                         ::testing::Values(TextCase{"Ascii", "abc\n", "abc\n"},
                                           TextCase{"Latin1Letters", "\xC3\xA9\xC3\xBC\xC3\xBF",
                                                    "\xE9\xFC\xFF"},
                                           TextCase{"EuroSign", "1 \xE2\x82\xAC", "1 ?"},
                                           TextCase{"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", "??"},
                                           TextCase{"Emoji",
                                                    "a\xF0\x9F\x98\x80"
                                                    "b",
                                                    "a?b"},
                                           TextCase{"CutShort", "a\xE2\x82", "a??"},
                                           TextCase{"StrayContinuation", "\x80x", "?x"},
                                           TextCase{"Overlong", "\xC0\xAF", "??"},
                                           TextCase{"Surrogate", "\xED\xA0\x80", "???"},
                                           TextCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????"},
                                           TextCase{"NotALead", "\xFF", "?"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardTextTest, Latin1BytesBecomeTheirCharacters) {
    // Four Latin-1 bytes become seven UTF-8 bytes: the ASCII byte stays one, and each byte from
    // 0x80 up becomes two.
    EXPECT_EQ(Latin1ToUtf8("a\xE9\xFF\x80"), "a\xC3\xA9\xC3\xBF\xC2\x80");
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8("from \xE9 to \xFF")), "from \xE9 to \xFF");
}

class LineEndsTest : public ::testing::TestWithParam<TextCase> {};

// in: the local form; out: the extended clipboard's form.
TEST_P(LineEndsTest, LfGoesOutAsCrLfAndComesBack) {
    EXPECT_EQ(WithCrLfLineEnds(GetParam().in), GetParam().out);
    // The result is compared after converting both sides to LF rather than with the input itself,
    // because an input that already holds CRLF, as in CrLfStays, comes back with LF.
    EXPECT_EQ(WithLfLineEnds(GetParam().out), WithLfLineEnds(GetParam().in));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEndsTest,
                         ::testing::Values(TextCase{"None", "abc", "abc"},
                                           TextCase{"Lf", "a\nb\n", "a\r\nb\r\n"},
                                           TextCase{"LeadingLf", "\n\n", "\r\n\r\n"},
                                           TextCase{"CrLfStays", "a\r\nb", "a\r\nb"},
                                           TextCase{"LoneCrStays", "a\rb", "a\rb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardTextTest, CrLfComesInAsLf) {
    EXPECT_EQ(WithLfLineEnds("a\r\nb\r\n"), "a\nb\n");
    // A lone CR is not a line end in either direction and is kept as it is.
    EXPECT_EQ(WithLfLineEnds("a\rb\r"), "a\rb\r");
}

} // namespace
} // namespace corvex::viewer
