// ZRLE rectangles made by an independent encoder model, decoded by the control's decoder and
// message reader and compared pixel by pixel with the picture the model says they show.

#include "ReaderRig.h"
#include "models/ColourModel.h"
#include "models/ZrleModel.h"
#include "viewer/FrameBitmap.h"
#include "viewer/MessageReader.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/DecoderSet.h"
#include "wire/TestPixelFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer {
namespace {

using test::Format16;
using test::Format32;
using test::ReaderRig;
using test::TrueColour;
using test::colour_model::ModelFrame;
using test::colour_model::SamePicture;
using test::zrle_model::Bytes;
using test::zrle_model::Encoder;
using test::zrle_model::FlattenSolidTiles;
using test::zrle_model::MakePicture;
using test::zrle_model::Picture;
using test::zrle_model::ShownColour;
using test::zrle_model::TileKind;

// Size of every model frame the expected pictures are painted into; OneColumn at x 199 and OneRow
// at y 149 touch its last column and row, and the cases reaching past 200 x 150 rely on Paint
// clipping to it.
constexpr int FrameW = 200;
constexpr int FrameH = 150;

// The format is taken by value, so only the returned copy gets the big-endian flag and every other
// field stays as given.
PixelFormat BigEndian(PixelFormat f) {
    f.bigEndian = 1;
    return f;
}

// Paints the rectangle's picture into the model frame, clipped to it.
void Paint(ModelFrame& model, const PixelFormat& format, const Picture& pic, int x0, int y0) {
    // Each wire value goes through ShownColour for the case's format, so the expected frame holds
    // the colour that format shows rather than the raw pixel value.
    for (int y = 0; y < pic.h; ++y) {
        for (int x = 0; x < pic.w; ++x) {
            model.Set(x0 + x, y0 + y, ShownColour(format, pic.At(x, y)));
        }
    }
}

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Server message pieces.
Bytes UpdateHeader(unsigned rects) {
    // RFB FramebufferUpdate header: message type 0, one padding byte, then the rectangle count as
    // a big-endian 16-bit number, so 3 rectangles give {0, 0, 0, 3}.
    return {0, 0, static_cast<std::uint8_t>(rects >> 8), static_cast<std::uint8_t>(rects)};
}
// x, y, width and height each go out as big-endian 16-bit fields (x 300 gives 0x01, 0x2C),
// followed by the 32-bit encoding number 16, which is ZRLE.
Bytes ZrleRectHeader(unsigned x, unsigned y, unsigned w, unsigned h) {
    Bytes out;
    for (const unsigned field : {x, y, w, h}) {
        out.push_back(static_cast<std::uint8_t>(field >> 8));
        out.push_back(static_cast<std::uint8_t>(field));
    }
    Append(out, {0, 0, 0, 16});
    return out;
}

// One case: the pixel format, the subencoding every tile uses, the colour count and longest run
// handed to MakePicture, and where the rectangle lies in the frame.
struct TileCase {
    const char* name;
    PixelFormat format;
    TileKind kind;
    int colours; // per tile; 0: every pixel its own value
    int maxRun;
    int x, y, w, h;
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.name;
}

// Sizes straddle the 64 x 64 ZRLE tile: 130 is two whole tiles plus a two-pixel edge, 65 one tile
// plus one column, 63 and 64 a single tile. Packed palettes of 2, 3 to 4 and 5 to 16 colours use
// 1, 2 and 4 index bits, and 127 is the largest palette-run palette.
const TileCase TileCases[] = {
    {"RawPartialTiles", Format32(), TileKind::Raw, 0, 1, 3, 2, 130, 70},
    {"Solid", Format32(), TileKind::Solid, 1, 1, 0, 0, 130, 70},
    {"PackedTwoColours", Format32(), TileKind::PackedPalette, 2, 3, 1, 1, 65, 65},
    {"PackedThreeColours", Format32(), TileKind::PackedPalette, 3, 5, 0, 0, 63, 63},
    {"PackedFourColours", Format32(), TileKind::PackedPalette, 4, 2, 2, 5, 130, 64},
    {"PackedFiveColours", Format32(), TileKind::PackedPalette, 5, 4, 0, 0, 65, 1},
    {"PackedSixteenColours", Format32(), TileKind::PackedPalette, 16, 2, 9, 9, 63, 65},
    {"PlainRunsShort", Format32(), TileKind::PlainRle, 0, 3, 0, 0, 130, 65},
    {"PlainRunsAcrossRows", Format32(), TileKind::PlainRle, 0, 700, 4, 0, 130, 130},
    {"PaletteRunsTwo", Format32(), TileKind::PaletteRle, 2, 90, 0, 3, 64, 64},
    {"PaletteRuns127", Format32(), TileKind::PaletteRle, 127, 3, 0, 0, 130, 66},
    {"OneColumn", Format32(), TileKind::PlainRle, 3, 5, 199, 0, 1, 130},
    {"OneRow", Format32(), TileKind::Raw, 0, 1, 0, 149, 130, 1},
    {"OnePixel", Format32(), TileKind::Solid, 1, 1, 5, 5, 1, 1},
    {"ReachingOutsideTheFrame", Format32(), TileKind::PaletteRle, 6, 40, 150, 100, 130, 130},
    {"FarOutsideTheFrame", Format32(), TileKind::PlainRle, 4, 9, 1000, 1000, 70, 70},
    {"EightBitRaw", PixelFormat::EightBit(), TileKind::Raw, 0, 1, 0, 0, 65, 65},
    {"EightBitPacked", PixelFormat::EightBit(), TileKind::PackedPalette, 16, 3, 0, 0, 65, 65},
    {"EightBitPlainRuns", PixelFormat::EightBit(), TileKind::PlainRle, 7, 30, 0, 0, 130, 70},
    {"EightBitPaletteRuns", PixelFormat::EightBit(), TileKind::PaletteRle, 40, 8, 0, 0, 130, 70},
    {"SixteenBitRaw", Format16(), TileKind::Raw, 0, 1, 0, 0, 65, 65},
    {"SixteenBitPaletteRuns", Format16(), TileKind::PaletteRle, 9, 20, 0, 0, 130, 70},
    {"SixteenBitSolid", Format16(), TileKind::Solid, 1, 1, 0, 0, 65, 65},
    // Colour bits in the high three bytes: the first byte sent is left out.
    {"HighThreeBytesRaw", TrueColour(32, 24, 255, 255, 255, 24, 16, 8), TileKind::Raw, 0, 1, 0, 0,
     65, 65},
    {"HighThreeBytesPaletteRuns", TrueColour(32, 24, 255, 255, 255, 8, 16, 24),
     TileKind::PaletteRle, 5, 9, 0, 0, 65, 65},
    {"BigEndianLowThreeBytes", BigEndian(Format32()), TileKind::Raw, 0, 1, 0, 0, 65, 65},
    {"BigEndianHighThreeBytes", BigEndian(TrueColour(32, 24, 255, 255, 255, 24, 16, 8)),
     TileKind::PlainRle, 0, 4, 0, 0, 65, 65},
    // Scaled channels in three bytes, and formats that send whole pixels.
    {"Rgb565In32Compact", TrueColour(32, 16, 31, 63, 31, 11, 5, 0), TileKind::Raw, 0, 1, 0, 0, 65,
     65},
    {"Depth30WholePixels", TrueColour(32, 30, 1023, 1023, 1023, 20, 10, 0), TileKind::PlainRle, 0,
     3, 0, 0, 65, 65},
    {"Depth32WholePixels", TrueColour(32, 32, 255, 255, 255, 16, 8, 0), TileKind::Raw, 0, 1, 0, 0,
     65, 65},
    {"NotTrueColourWholePixels",
     [] {
         // Format32 with true colour switched off, so its pixels go on the wire at full size.
         PixelFormat f = Format32();
         f.trueColour = 0;
         return f;
     }(),
     TileKind::PackedPalette, 7, 3, 0, 0, 65, 65},
};

class ZrleTileTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(ZrleTileTest, DecodesToTheModelsPicture) {
    const TileCase& c = GetParam();
    // The fixed seed makes every run build the same picture.
    const Picture pic = MakePicture(c.format, c.w, c.h, c.colours, c.maxRun, 0x9E3779B9u);
    Encoder encoder(c.format);
    Bytes stream = UpdateHeader(1);
    Append(stream, ZrleRectHeader(c.x, c.y, c.w, c.h));
    // Every tile index maps to the case's one kind, so the whole rectangle uses a single
    // subencoding.
    Append(stream, encoder.Rect(encoder.Tiles(pic, [&](int) { return c.kind; })));
    ModelFrame model(FrameW, FrameH);
    Paint(model, c.format, pic, c.x, c.y);
    // Feeding the same bytes in pieces of 1, 7, 256, 4093 and the whole stream makes the reader
    // stop and resume at different points inside headers, pixels and zlib data.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{4093}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        // A fresh rig for each piece size, so no reader or zlib state carries over between runs.
        ReaderRig rig(c.format);
        ASSERT_TRUE(rig.Feed(stream, piece)) << rig.broken.front();
        EXPECT_EQ(rig.reader.UpdatesCompleted(), 1u);
        // No input may be left over once the single update is done.
        EXPECT_EQ(rig.in.RecvCount(), 0u);
        EXPECT_TRUE(SamePicture(rig.frame, model));
    }
}

INSTANTIATE_TEST_SUITE_P(Tiles, ZrleTileTest, ::testing::ValuesIn(TileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every subencoding in one rectangle, in turn.
TileKind KindOfTile(int n) {
    // Tile n gets kind n mod 5: tiles 0 to 4 run Raw, Solid, PackedPalette, PlainRle, PaletteRle,
    // and tile 5 starts over at Raw.
    constexpr TileKind kinds[] = {TileKind::Raw, TileKind::Solid, TileKind::PackedPalette,
                                  TileKind::PlainRle, TileKind::PaletteRle};
    return kinds[n % 5];
}

// Two updates of three rectangles, all of one zlib stream.
struct SessionStream {
    Bytes bytes;
    ModelFrame model{FrameW, FrameH};
};

// A rectangle's place and size, plus the colour count and longest run its picture is made with.
struct Rect {
    int x, y, w, h, colours, maxRun;
};
// Rectangles of two tiles in both directions, and of two in a row.
constexpr Rect LargerRects[] = {
    {0, 0, 70, 66, 5, 6}, {100, 20, 30, 20, 3, 40}, {10, 90, 130, 3, 2, 9}};
// Smaller rectangles keep the every-byte split test short; the first is still two tiles wide.
constexpr Rect SmallerRects[] = {
    {0, 0, 66, 8, 5, 6}, {100, 20, 9, 7, 3, 40}, {10, 90, 20, 3, 2, 9}};

// The first update announces two rectangles and the second one, so headers precede rectangles 0
// and 2 only. One Encoder serves all three, so each rectangle's data continues the same zlib
// stream across both updates.
SessionStream ThreeRectangles(const PixelFormat& format, const Rect (&rects)[3] = LargerRects) {
    SessionStream s;
    Encoder encoder(format);
    std::uint32_t seed = 1;
    for (int i = 0; i < 3; ++i) {
        if (i != 1) {
            Append(s.bytes, UpdateHeader(i == 0 ? 2 : 1));
        }
        const Rect& r = rects[i];
        // Shifting the tile index by i starts each rectangle's cycle of subencodings at a
        // different kind.
        const auto kindOf = [i](int n) { return KindOfTile(n + i); };
        // seed += 77 gives seeds 78, 155 and 232, one picture per rectangle.
        Picture pic = MakePicture(format, r.w, r.h, r.colours, r.maxRun, seed += 77);
        // The picture is flattened before it is both encoded and painted, so the model shows
        // exactly what was encoded.
        FlattenSolidTiles(pic, kindOf);
        Append(s.bytes, ZrleRectHeader(r.x, r.y, r.w, r.h));
        Append(s.bytes, encoder.Rect(encoder.Tiles(pic, kindOf)));
        Paint(s.model, format, pic, r.x, r.y);
    }
    return s;
}

TEST(ZrleStreamTest, SplitAtEveryByteGivesTheSamePicture) {
    const SessionStream s = ThreeRectangles(Format32(), SmallerRects);
    // Cuts run from 0 to the full size, so an empty first half and an empty second half are both
    // tried.
    for (std::size_t cut = 0; cut <= s.bytes.size(); ++cut) {
        ReaderRig rig(Format32());
        const Bytes first(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const Bytes rest(s.bytes.begin() + static_cast<std::ptrdiff_t>(cut), s.bytes.end());
        // Each half goes in as one piece, and the + 1 keeps the piece size above zero when a half
        // is empty. Both halves go to the same rig, so the reader must carry its state across the
        // cut.
        ASSERT_TRUE(rig.Feed(first, first.size() + 1) && rig.Feed(rest, rest.size() + 1))
            << "cut at " << cut;
        ASSERT_EQ(rig.reader.UpdatesCompleted(), 2u) << "cut at " << cut;
        ASSERT_TRUE(SamePicture(rig.frame, s.model)) << "cut at " << cut;
    }
}

TEST(ZrleStreamTest, ByteByByteInEveryFormat) {
    for (const PixelFormat& format : {Format32(), Format16(), PixelFormat::EightBit()}) {
        // int{} makes the trace show the bit count as a number.
        SCOPED_TRACE(int{format.bitsPerPixel});
        const SessionStream s = ThreeRectangles(format);
        ReaderRig rig(format);
        ASSERT_TRUE(rig.Feed(s.bytes, 1));
        EXPECT_EQ(rig.reader.UpdatesCompleted(), 2u);
        EXPECT_TRUE(SamePicture(rig.frame, s.model));
    }
}

// A new session's server starts a new zlib stream.
TEST(ZrleStreamTest, ANewSessionStartsANewStream) {
    ReaderRig rig(Format32());
    ASSERT_TRUE(rig.Feed(ThreeRectangles(Format32()).bytes, 4096));
    // Reset comes between the sessions, and the second session's Encoder starts a new zlib stream
    // from its header.
    rig.reader.Reset();
    const SessionStream second = ThreeRectangles(Format32());
    ASSERT_TRUE(rig.Feed(second.bytes, 4096)) << rig.broken.front();
    // Both sessions paint identical pictures, so this checks that the second stream decodes, not
    // that it overwrote the first.
    EXPECT_TRUE(SamePicture(rig.frame, second.model));
}

// A rectangle of no pixels still carries its length and zlib data.
TEST(ZrleStreamTest, EmptyRectangleBetweenOthers) {
    Encoder encoder(Format32());
    const Picture pic = MakePicture(Format32(), 40, 30, 4, 5, 7);
    Bytes stream = UpdateHeader(3);
    Append(stream, ZrleRectHeader(5, 5, 0, 9));
    // The zero-width rectangle still takes a length and a compressed piece from the shared stream.
    Append(stream, encoder.Rect({}));
    Append(stream, ZrleRectHeader(5, 5, 40, 30));
    Append(stream, encoder.Rect(encoder.Tiles(pic, KindOfTile)));
    Append(stream, ZrleRectHeader(5, 5, 9, 0));
    // The zero-height rectangle carries only a length of zero and no compressed bytes at all.
    Append(stream, Encoder::Payload({}));
    ModelFrame model(FrameW, FrameH);
    Paint(model, Format32(), pic, 5, 5);
    for (const std::size_t piece : {std::size_t{1}, stream.size()}) {
        ReaderRig rig(Format32());
        ASSERT_TRUE(rig.Feed(stream, piece)) << rig.broken.front();
        EXPECT_EQ(rig.reader.UpdatesCompleted(), 1u);
        EXPECT_TRUE(SamePicture(rig.frame, model));
    }
}

} // namespace
} // namespace corvex::viewer
