// Editing of received bytes (backspace and tab) and the line buffer underneath line mode.

#include "net/line/LineEdit.h"

#include "net/line/LineBuffer.h"

#include <cstring>
#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using Pieces = std::vector<std::string>;

// Each case gives held (bytes already buffered), received (the new bytes) and floor (the lowest
// index a backspace may reach). It expects keep (how many held bytes survive), tail (the edited
// bytes that follow them) and echoes (one piece sent back per input byte).
struct EditCase {
    const char* name;
    std::string held;
    std::string received;
    std::size_t floor;
    std::size_t keep;
    std::string tail;
    Pieces echoes;
};

// Prints only the case name, so failure messages name the case instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const EditCase& edit) {
    return out << edit.name;
}

class EditLineTest : public ::testing::TestWithParam<EditCase> {};

// The same input is also run with echo off. The edited bytes must match, and no echo may be
// produced.
TEST_P(EditLineTest, GivesTheEditedBytesAndTheirEcho) {
    const EditCase& edit = GetParam();
    const EditedLine result = EditLine(edit.held, edit.received, edit.floor, "\r\n", true);
    EXPECT_EQ(result.keep, edit.keep);
    EXPECT_EQ(result.tail, edit.tail);
    EXPECT_EQ(result.echoes, edit.echoes);
    const EditedLine silent = EditLine(edit.held, edit.received, edit.floor, "\r\n", false);
    EXPECT_EQ(silent.tail, edit.tail);
    EXPECT_TRUE(silent.echoes.empty());
}

const std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// Each case is named after its name field. In BackspaceStopsAtTheFloor, two of the three
// backspaces erase "cd" and the third stops at index 4, so keep is 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditLineTest,
    ::testing::Values(
        EditCase{"Unedited", "ab", "cd", 0, 2, "cd", {"c", "d"}},
        EditCase{
            "Backspace", "", "ab\bc\r\n", 0, 0, "ac\r\n", {"a", "b", "\b \b", "c", "\r", "\n"}},
        EditCase{"BackspaceIntoEarlierRead", "xy", "\b\bz", 0, 0, "z", {"\b \b", "\b \b", "z"}},
        EditCase{"BackspaceAtTheStart", "", "\b\bq", 0, 0, "q", {"q"}},
        EditCase{"BackspaceStopsAtTheFloor", "ab\r\ncd", "\b\b\b", 4, 4, "", {"\b \b", "\b \b"}},
        EditCase{"BackspaceStopsAtALineEnd",
                 "",
                 "ab\r\n\bc",
                 0,
                 0,
                 "ab\r\nc",
                 {"a", "b", "\r", "\n", "c"}},
        EditCase{"BackspaceStopsAtASplitLineEnd", "ab\r", "\n\bc", 0, 3, "\nc", {"\n", "c"}},
        EditCase{"TabAtColumnZero", "", "\t", 0, 0, Spaces(8), Pieces(8, " ")},
        EditCase{"TabAtColumnThree",
                 "abc",
                 "\tz",
                 0,
                 3,
                 Spaces(5) + "z",
                 {" ", " ", " ", " ", " ", "z"}},
        EditCase{"TabAtColumnEight", "abcdefgh", "\t", 0, 8, Spaces(8), Pieces(8, " ")},
        EditCase{"TabCountsFromTheLineStart",
                 "",
                 "abc\r\n\tq",
                 0,
                 0,
                 "abc\r\n" + Spaces(8) + "q",
                 {"a", "b", "c", "\r", "\n", " ", " ", " ", " ", " ", " ", " ", " ", "q"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Take copies bytes from the front and removes them. Find counts offsets from the front of the
// held bytes.
TEST(LineBufferTest, KeepsBytesInOrderAcrossReadsAndAppends) {
    LineBuffer buffer;
    EXPECT_EQ(buffer.Count(), 0u);
    std::memcpy(buffer.Reserve(8), "one\r\ntwo", 8);
    buffer.Commit(8);
    EXPECT_EQ(buffer.Find("\r\n", 0), 3u);
    EXPECT_EQ(buffer.Find("\r\n", 4), std::string_view::npos);
    char out[4];
    EXPECT_EQ(buffer.Take(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), "on");
    // The room asked for is behind the held bytes, whatever was taken from the front.
    std::memcpy(buffer.Reserve(3), "\r\nx", 3);
    // Only 2 of the 3 reserved bytes are committed, so "x" never becomes part of the held bytes.
    buffer.Commit(2);
    EXPECT_EQ(buffer.View(), "e\r\ntwo\r\n");
    buffer.Drop(3);
    EXPECT_EQ(buffer.View(), "two\r\n");
    // Keeps the first byte, "t", and puts "ab" in place of everything after it.
    buffer.ReplaceFrom(1, "ab");
    EXPECT_EQ(buffer.View(), "tab");
    EXPECT_EQ(buffer.Take(out, sizeof out), 3u);
    EXPECT_EQ(buffer.Count(), 0u);
    // Dropping more than is held, on an empty buffer, is tolerated. Release then leaves the view
    // empty.
    buffer.Drop(5);
    buffer.Release();
    EXPECT_EQ(buffer.View(), "");
}

} // namespace
} // namespace corvex::net
