// Hostile ZRLE data: every kind of fault ends the session with a status line, and nothing is
// written outside the frame (the sanitizers watch the rest).

#include "models/ZrleModel.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <zlib.h>

namespace corvex::viewer::test {
namespace {

using zrle_model::Encoder;
using Events = std::vector<std::string>;

constexpr std::uint32_t ZrleEncoding = 16;
const Bytes RedPixel{0x00, 0x00, 0xFF}; // Format32's compact pixel, blue byte first
const Bytes BluePixel{0xFF, 0x00, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        PutBytes(out, part);
    }
    return out;
}

// How a hostile case turns its tile bytes into the rectangle's payload.
enum class Wrap {
    Deflated,         // one sync-flushed piece of a fresh zlib stream
    AsIs,             // the bytes themselves stand for the compressed data
    FinishedThenMore, // the zlib stream is finished, then the bytes come again
};

struct HostileCase {
    const char* name;
    int w, h; // the rectangle at (0, 0) of a 64 x 64 frame
    Bytes tiles;
    Wrap wrap;
    const char* line;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// A raw 4 x 4 tile of red pixels, less `missing` bytes at the end.
Bytes RawTile(std::size_t missing = 0) {
    Bytes out{0};
    for (int i = 0; i < 16; ++i) {
        PutBytes(out, RedPixel);
    }
    out.resize(out.size() - missing);
    return out;
}

const HostileCase HostileCases[] = {
    {"PlainRunLongerThanTheTile", 4, 4, Cat({{128}, RedPixel, {16}}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"PlainRunsAddingUpBeyondTheTile", 4, 4, Cat({{128}, RedPixel, {9}, BluePixel, {9}}),
     Wrap::Deflated, "ZRLE Tile Corrupt!"},
    {"LongRunLengthOfManyBytes", 64, 64, Cat({{128}, RedPixel, Bytes(17, 255), {0}}),
     Wrap::Deflated, "ZRLE Tile Corrupt!"},
    {"PaletteRunLongerThanTheTile", 4, 4, Cat({{130}, RedPixel, BluePixel, {0x81, 16}}),
     Wrap::Deflated, "ZRLE Tile Corrupt!"},
    {"PaletteRunIndexBeyondThePalette", 4, 4, Cat({{130}, RedPixel, BluePixel, {2}}),
     Wrap::Deflated, "ZRLE Tile Corrupt!"},
    {"PaletteRunIndexBeyondWithRun", 4, 4, Cat({{131}, RedPixel, BluePixel, RedPixel, {0x83, 1}}),
     Wrap::Deflated, "ZRLE Tile Corrupt!"},
    {"PackedIndexBeyondThePalette", 4, 4,
     Cat({{3}, RedPixel, BluePixel, RedPixel, {0x1B, 0x1B, 0x1B, 0x1B}}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"PackedIndexBeyondInTheLastColumn", 3, 1,
     Cat({{5}, RedPixel, RedPixel, RedPixel, RedPixel, RedPixel, {0x44, 0x50}}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"PaletteSize17", 4, 4, Cat({{17}, Bytes(17 * 3 + 32, 0)}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"PaletteSize127", 4, 4, Cat({{127}, Bytes(127 * 3 + 32, 0)}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"Subencoding129", 4, 4, Cat({{129}, RedPixel, {0x80, 15}}), Wrap::Deflated,
     "ZRLE Tile Corrupt!"},
    {"InflatesTooShort", 4, 4, RawTile(1), Wrap::Deflated, "ZRLE Data Too Short!"},
    {"InflatesToNothing", 4, 4, {}, Wrap::Deflated, "ZRLE Data Too Short!"},
    {"InflatesTooLong", 4, 4, Cat({RawTile(), {1}}), Wrap::Deflated, "ZRLE Data Too Long!"},
    {"EmptyRectangleWithData", 0, 4, {1}, Wrap::Deflated, "ZRLE Data Too Long!"},
    {"NotZlib", 4, 4, Bytes(40, 0xFF), Wrap::AsIs, "ZRLE Data Corrupt!"},
    {"ZlibHeaderThenGarbage",
     4,
     4,
     {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF},
     Wrap::AsIs,
     "ZRLE Data Corrupt!"},
    {"BytesAfterTheEndOfTheStream", 4, 4, RawTile(), Wrap::FinishedThenMore, "ZRLE Data Too Long!"},
};

Bytes Payload(const HostileCase& c) {
    switch (c.wrap) {
    case Wrap::AsIs:
        return Encoder::Payload(c.tiles);
    case Wrap::FinishedThenMore: {
        Encoder encoder(Format32());
        Bytes compressed = encoder.Deflate(c.tiles, Z_FINISH);
        PutBytes(compressed, compressed);
        return Encoder::Payload(compressed);
    }
    case Wrap::Deflated:
        break;
    }
    Encoder encoder(Format32());
    return encoder.Rect(c.tiles);
}

class ZrleHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ZrleHostileTest, EndsTheSession) {
    const HostileCase& c = GetParam();
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 64, Format32()));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, c.w, c.h, ZrleEncoding));
    PutBytes(stream, Payload(c));
    PutBytes(stream, UpdateHeader(0)); // never read
    s.Deliver(stream);
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.Events(), (Events{std::string("status:") + c.line, "close"}));
    EXPECT_EQ(s.viewer.UpdatesCompleted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, ZrleHostileTest, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A length of 2^32 - 1 over a rectangle of 65535 x 65535: the data is inflated and decoded as
// it streams in, and neither the receive buffer nor anything else grows to hold it.
TEST(ZrleHostileTest, HugeLengthStreamsThroughABufferThatDoesNotGrow) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
    Encoder encoder(Format32());
    // Raw tiles of noise do not compress: 600 of them are more than the buffer holds.
    Bytes tiles;
    std::uint32_t state = 12345;
    for (int tile = 0; tile < 600; ++tile) {
        tiles.push_back(0);
        for (int i = 0; i < 64 * 64 * 3; ++i) {
            state = state * 1103515245u + 12345u;
            tiles.push_back(static_cast<std::uint8_t>(state >> 16));
        }
    }
    const Bytes compressed = encoder.Deflate(tiles);
    ASSERT_GT(compressed.size(), ReceiveBuffer::InitialCapacity);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 65535, 65535, ZrleEncoding));
    PutU32(stream, 0xFFFFFFFFu);
    PutBytes(stream, compressed);
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_FALSE(s.Closed());
    EXPECT_EQ(s.viewer.MsgState(), msRectData);
    EXPECT_EQ(s.viewer.RecvBuffer().Capacity(), ReceiveBuffer::InitialCapacity);
    EXPECT_LT(s.viewer.RecvBuffer().RecvCount(), 256u * 1024u);
    // The first tile is the frame's top left corner; its first pixel's bytes are blue, green,
    // red.
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0),
              (std::uint32_t{tiles[1]} << 16 | std::uint32_t{tiles[2]} << 8 | tiles[3]));
}

} // namespace
} // namespace corvex::viewer::test
