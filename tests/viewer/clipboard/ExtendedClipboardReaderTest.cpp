#include "viewer/clipboard/ExtendedClipboardReader.h"

#include "rfb/ClipboardBytes.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::viewer {
namespace {

using support::Bytes;
using support::ByteWriter;
using support::Deflated;
using support::ProvideTextBody;

constexpr std::uint32_t Limit = 1000; // the largest text taken in these tests
constexpr std::uint32_t ProvideText = support::clipboard::Provide | support::clipboard::Text;

// A message body: the flags, then the rest.
Bytes Body(std::uint32_t flags, const Bytes& rest = {}) {
    Bytes body;
    ByteWriter(body).U32(flags).Append(rest);
    return body;
}

// The text's size field and bytes as a provide deflates them, without the zero byte.
Bytes SizedText(std::uint32_t size, const std::string& text) {
    Bytes plain;
    ByteWriter(plain).U32(size).Text(text);
    return plain;
}

// Reads a body delivered in pieces of `piece` bytes (0: whole) with one byte of the next
// message behind it, which must stay unread; checks the reader's hold after every piece.
struct Outcome {
    bool done = false;
    ServerClipboardMessage message;
    std::size_t mostHeld = 0;
};
Outcome ReadBody(const Bytes& body, std::size_t piece = 0) {
    ExtendedClipboardReader reader(Limit);
    reader.Begin(static_cast<std::uint32_t>(body.size()));
    ReceiveBuffer in;
    Bytes stream = body;
    stream.push_back(0xEE);
    Outcome outcome;
    const std::size_t step = piece == 0 ? stream.size() : piece;
    std::size_t at = 0;
    const auto deliver = [&](std::size_t n) {
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, in.PrepareWrite(n));
        in.Commit(n);
        at += n;
    };
    while (at < stream.size() && !outcome.done) {
        deliver(std::min(step, stream.size() - at));
        outcome.done = reader.Read(in);
        outcome.mostHeld = std::max(outcome.mostHeld, reader.HeldBytes());
    }
    if (outcome.done) {
        outcome.message = reader.Message();
        deliver(stream.size() - at);
        EXPECT_EQ(in.RecvCount(), 1u) << "read past the body";
    }
    return outcome;
}

TEST(ExtendedClipboardReaderTest, CapsGiveTheLargestTextTaken) {
    Bytes sizes;
    ByteWriter(sizes).U32(123456).U32(0).U32(99);
    const Outcome out = ReadBody(Body(0x1F000007, sizes));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.message.flags, 0x1F000007u);
    EXPECT_EQ(out.message.maxText, 123456u);
    EXPECT_FALSE(out.message.text);
    EXPECT_EQ(out.message.skipped, "");
}

TEST(ExtendedClipboardReaderTest, ActionsWithoutData) {
    for (const std::uint32_t flags : {0x02000001u, 0x04000000u, 0x08000001u, 0x08000000u}) {
        const Outcome out = ReadBody(Body(flags));
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.message.flags, flags);
        EXPECT_FALSE(out.message.text);
        EXPECT_EQ(out.message.skipped, "");
    }
}

// Whole, byte by byte and in every piece size up to the body's, the same text comes out.
TEST(ExtendedClipboardReaderTest, ProvidedTextInAnyPieces) {
    const std::string text = "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\nline 2";
    const Bytes body = Body(ProvideText, ProvideTextBody(text));
    for (std::size_t piece = 0; piece <= body.size(); ++piece) {
        SCOPED_TRACE(piece);
        const Outcome out = ReadBody(body, piece);
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.message.text, text);
        EXPECT_EQ(out.message.skipped, "");
    }
}

// Other formats after the text are passed over; a provide without text gives none.
TEST(ExtendedClipboardReaderTest, OnlyTheTextIsTaken) {
    Bytes plain = SizedText(3, std::string("ab\0", 3));
    ByteWriter(plain).U32(5).Text("<b/>").U8(0);
    const Outcome withHtml = ReadBody(Body(0x10000005, Deflated(plain)), 1);
    ASSERT_TRUE(withHtml.done);
    EXPECT_EQ(withHtml.message.text, "ab");

    const Outcome htmlOnly = ReadBody(Body(0x10000004, Deflated(SizedText(5, "<b/>"))), 1);
    ASSERT_TRUE(htmlOnly.done);
    EXPECT_FALSE(htmlOnly.message.text);
    EXPECT_EQ(htmlOnly.message.skipped, "");
}

// The text ends at its zero byte; a text as long as the limit is taken.
TEST(ExtendedClipboardReaderTest, TextUpToTheLimit) {
    const std::string full(Limit - 1, 'x');
    const Outcome out = ReadBody(Body(ProvideText, ProvideTextBody(full)), 97);
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.message.text, full);
    const Outcome early =
        ReadBody(Body(ProvideText, Deflated(SizedText(6, std::string("a\0bcd\0", 6)))));
    EXPECT_EQ(early.message.text, "a");
}

struct HostileCase {
    const char* name;
    Bytes body;
    std::string skipped;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const Corrupt = "Server Clipboard Data Corrupt, Skipped";

// Zeros that deflate to a few kilobytes: far more than the limit once inflated.
Bytes Bomb(std::uint32_t sizeField) {
    Bytes plain = SizedText(sizeField, "");
    plain.resize(16 * 1024 * 1024);
    return Body(ProvideText, Deflated(plain));
}

// A text that does not compress much, deflated and cut in half.
Bytes HalfAStream() {
    std::string text;
    for (unsigned i = 0; i < 300; ++i)
        text.push_back(static_cast<char>('a' + (i * 7919 + i / 3) % 26));
    Bytes stream = Deflated(SizedText(300, text));
    stream.resize(stream.size() / 2);
    return stream;
}

class ExtendedClipboardHostileTest : public ::testing::TestWithParam<HostileCase> {};

// Whatever the body holds, the reader takes exactly its bytes, never holds more than the
// limit, and hands on no text but a whole one.
TEST_P(ExtendedClipboardHostileTest, SkipsTheRestAndHoldsLittle) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const Outcome out = ReadBody(GetParam().body, piece);
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.message.skipped, GetParam().skipped);
        EXPECT_LE(out.mostHeld, std::size_t{2} * Limit);
        if (!GetParam().skipped.empty()) {
            EXPECT_FALSE(out.message.text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ExtendedClipboardHostileTest,
    ::testing::Values(
        HostileCase{"ShorterThanItsFlags", {0x10, 0}, Corrupt}, HostileCase{"Empty", {}, Corrupt},
        HostileCase{"CapsCutShort", Body(0x1F000003, {0, 0, 1, 0, 0}), Corrupt},
        HostileCase{"NotZlib", Body(ProvideText, Bytes(64, 0x55)), Corrupt},
        HostileCase{"SizeBeyondTheData", Body(ProvideText, Deflated(SizedText(100, "short"))),
                    Corrupt},
        HostileCase{"StreamEndsInTheSizeField", Body(ProvideText, Deflated(Bytes{0, 0})), Corrupt},
        HostileCase{"StreamCutShort", Body(ProvideText, HalfAStream()), Corrupt},
        HostileCase{"NoStreamAtAll", Body(ProvideText), Corrupt},
        HostileCase{"TextOverTheLimit", Body(ProvideText, ProvideTextBody(std::string(Limit, 'x'))),
                    "Server Clipboard Text Too Long, Skipped:1001"},
        HostileCase{"BombWithAHugeSize", Bomb(0xFFFFFFFF),
                    "Server Clipboard Text Too Long, Skipped:4294967295"},
        HostileCase{"BombWithinTheLimit", Bomb(Limit), ""},
        HostileCase{"GarbageAfterTheText",
                    [] {
                        Bytes rest = ProvideTextBody("ok");
                        rest.insert(rest.end(), 50, 0xAB);
                        return Body(ProvideText, rest);
                    }(),
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A body of 2 GiB (the largest a negative length gives) is dropped as it streams in.
TEST(ExtendedClipboardReaderTest, HugeBodyIsDroppedAsItArrives) {
    ExtendedClipboardReader reader(Limit);
    reader.Begin(0x80000000u);
    ReceiveBuffer in;
    Bytes first = Body(ProvideText, Deflated(SizedText(0xFFFFFFFF, "")));
    std::copy(first.begin(), first.end(), in.PrepareWrite(first.size()));
    in.Commit(first.size());
    EXPECT_FALSE(reader.Read(in));
    EXPECT_EQ(in.RecvCount(), 0u);
    const std::size_t piece = 1 << 20;
    std::uint64_t left = 0x80000000u - first.size();
    for (int i = 0; i < 8; ++i, left -= piece) {
        in.PrepareWrite(piece);
        in.Commit(piece);
        EXPECT_FALSE(reader.Read(in));
        EXPECT_EQ(in.RecvCount(), 0u);
    }
    EXPECT_GT(left, 0u);
    EXPECT_LE(reader.HeldBytes(), std::size_t{8});
}

} // namespace
} // namespace corvex::viewer
