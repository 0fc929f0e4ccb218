/*
 * Tests the Hextile decoder by building tile streams with Wire and running them through
 * DecoderRig, then checking the frame, the bytes consumed and the decoder's visible tile state.
 * Each tile is written as a mask byte, then, depending on the mask bits, a background pixel, a
 * foreground pixel, a sub-rectangle count and the sub-rectangles, or all the tile's pixels for a
 * raw tile. The tests check tile order, colours carried over between tiles and rectangles, empty
 * rectangles, waiting for partial data, clipping at the frame edge, undrawable 24-bit pixels and
 * replays of recorded sessions through the message reader.
 */
#include "viewer/decoders/HextileDecoder.h"

#include "DecoderTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace corvex::viewer {
namespace {

using test::DecoderRig;
using test::Format16;
using test::Format32;
using test::Rgb;
using test::Value32;
using test::Wire;

// The mask bits come from the decoder itself, so the streams built here use the same values the
// decoder tests for.
constexpr std::uint8_t Raw = HextileDecoder::Raw;
constexpr std::uint8_t Background = HextileDecoder::BackgroundSpecified;
constexpr std::uint8_t Foreground = HextileDecoder::ForegroundSpecified;
constexpr std::uint8_t AnySubrects = HextileDecoder::AnySubrects;
constexpr std::uint8_t Coloured = HextileDecoder::SubrectsColoured;

// These are pixel values in Format32's layout and are written with four bytes each; once decoded,
// they compare equal to the Rgb value of the same colour.
const std::uint32_t Red = Value32(255, 0, 0);
const std::uint32_t Green = Value32(0, 255, 0);
const std::uint32_t Blue = Value32(0, 0, 255);

// Sub-rectangle position and size bytes.
std::uint8_t XY(int x, int y) {
    // The x offset goes in the high nibble and y in the low one, so XY(4, 4) is 0x44.
    return static_cast<std::uint8_t>(x << 4 | y);
}
std::uint8_t WH(int w, int h) {
    // Both sizes are stored minus one, so WH(2, 3) is 0x12 and WH(16, 16) is 0xFF.
    return static_cast<std::uint8_t>((w - 1) << 4 | (h - 1));
}

TEST(HextileDecoderTest, TwentyByTwentyRectangleHasFourTilesInRowOrder) {
    DecoderRig rig(32, 32, Format32());
    HextileDecoder decoder;
    // The last header field is the encoding, and 5 is the value DecoderSet maps to the Hextile
    // decoder.
    decoder.Begin({0, 0, 20, 20, 5});
    // Four zero masks are fed up front: with mask 0, a tile takes only its mask byte, so the whole
    // 20 x 20 rectangle needs exactly these four bytes.
    rig.Feed({0, 0, 0, 0});
    std::vector<std::tuple<int, int, int, int>> tiles;
    int x = 0, y = 0;
    for (DecodeStep step = Progress; step != RectDone;) {
        // Only the steps taken in state 1 are recorded, and the tile's position is captured before
        // that step runs.
        const bool body = decoder.HextileState() == 1;
        if (body) {
            x = decoder.TileX();
            y = decoder.TileY();
        }
        step = rig.Step(decoder);
        // Every byte the rectangle needs is already buffered, so a wait at this point would be an
        // error.
        ASSERT_NE(step, NeedMoreData);
        if (body) {
            tiles.emplace_back(x, y, decoder.TileW(), decoder.TileH());
        }
    }
    // 20 splits into 16 + 4 in each direction, and the tiles run left to right, then downward.
    EXPECT_EQ(tiles, (std::vector<std::tuple<int, int, int, int>>{
                         {0, 0, 16, 16}, {16, 0, 4, 16}, {0, 16, 16, 4}, {16, 16, 4, 4}}));
    EXPECT_EQ(rig.in.RecvCount(), 0u);
}

TEST(HextileDecoderTest, MaskZeroReusesThePreviousBackground) {
    DecoderRig rig(32, 16, Format32());
    HextileDecoder decoder;
    const Wire stream = Wire().U8(Background).Pixel(Blue, 4).U8(0);
    // Chunks of one byte make the decoder wait between every field. A result equal to the stream
    // size means it read everything and nothing more.
    EXPECT_EQ(rig.Run(decoder, {0, 0, 32, 16, 5}, stream.Bytes(), 1), stream.Size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 32, 16, Rgb(0, 0, 255)));
}

TEST(HextileDecoderTest, BackgroundWithZeroSubrectanglesTakesTheCountAndFinishesTheTile) {
    DecoderRig rig(16, 16, Format32());
    HextileDecoder decoder;
    decoder.Begin({0, 0, 16, 16, 5});
    // The trailing 0xEE is not part of the tile, so it must be left in the buffer.
    rig.Feed(Wire().U8(Background | AnySubrects).Pixel(Green, 4).U8(0).U8(0xEE).Bytes());
    // The first step reads only the mask, the second reads the background and the count of 0, and
    // the third finishes the tile and with it the rectangle.
    EXPECT_EQ(rig.Step(decoder), Progress);
    EXPECT_EQ(decoder.HextileMask(), Background | AnySubrects);
    EXPECT_EQ(rig.Step(decoder), Progress);
    EXPECT_EQ(decoder.HextileState(), 2);
    EXPECT_EQ(decoder.HextileSubrects(), 0);
    EXPECT_EQ(decoder.HextileBackground(), Rgb(0, 255, 0));
    EXPECT_EQ(rig.Step(decoder), RectDone);
    EXPECT_EQ(rig.in.RecvCount(), 1u);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 16, 16, Rgb(0, 255, 0)));
}

TEST(HextileDecoderTest, SubrectangleBytesArePositionAndSizeMinusOne) {
    DecoderRig rig(64, 64, Format32());
    HextileDecoder decoder;
    // Traced: 0x21 puts the sub-rectangle at (2, 1) and 0x32 makes it 4 x 3. Within the tile at
    // (32, 48), that is the area [34, 38) x [49, 52). The background pixel 0 keeps the rest of the
    // tile non-red.
    const Wire stream = Wire()
                            .U8(Background | Foreground | AnySubrects)
                            .Pixel(0, 4)
                            .Pixel(Red, 4)
                            .U8(1)
                            .U8(0x21)
                            .U8(0x32);
    EXPECT_EQ(rig.Run(decoder, {32, 48, 16, 16, 5}, stream.Bytes(), 1), stream.Size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 34, 49, 38, 52, Rgb(255, 0, 0)));
}

TEST(HextileDecoderTest, LastColouredSubrectangleBecomesTheForegroundOfLaterTiles) {
    DecoderRig rig(32, 16, Format32());
    HextileDecoder decoder;
    // The first tile draws green at (0, 0) and red at (1, 1). The second tile has only AnySubrects
    // set: it reuses background 0 and draws its 2 x 3 sub-rectangle at (4, 4) in red, the last
    // coloured sub-rectangle's colour.
    const Wire stream = Wire()
                            .U8(Background | AnySubrects | Coloured)
                            .Pixel(0, 4)
                            .U8(2)
                            .Pixel(Green, 4)
                            .U8(XY(0, 0))
                            .U8(WH(1, 1))
                            .Pixel(Red, 4)
                            .U8(XY(1, 1))
                            .U8(WH(1, 1))
                            .U8(AnySubrects)
                            .U8(1)
                            .U8(XY(4, 4))
                            .U8(WH(2, 3));
    EXPECT_EQ(rig.Run(decoder, {0, 0, 32, 16, 5}, stream.Bytes(), 1), stream.Size());
    EXPECT_EQ(decoder.HextileForeground(), Rgb(255, 0, 0));
    EXPECT_EQ(rig.frame.GetPixel(0, 0), Rgb(0, 255, 0));
    EXPECT_EQ(rig.frame.GetPixel(1, 1), Rgb(255, 0, 0));
    for (int y = 0; y < 16; ++y) {
        for (int x = 16; x < 32; ++x) {
            // The second tile starts at x = 16, so its sub-rectangle covers x 20 to 21 and y 4 to
            // 6.
            const bool inside = x >= 20 && x < 22 && y >= 4 && y < 7;
            EXPECT_EQ(rig.frame.GetPixel(x, y), inside ? Rgb(255, 0, 0) : 0u) << x << "," << y;
        }
    }
}

TEST(HextileDecoderTest, ColoursPersistFromOneRectangleToTheNext) {
    DecoderRig rig(32, 32, Format32());
    HextileDecoder decoder;
    // This 8 x 8 rectangle is a single tile: it sets background blue and foreground green and
    // draws no sub-rectangles.
    const Wire first = Wire().U8(Background | Foreground).Pixel(Blue, 4).Pixel(Green, 4);
    EXPECT_EQ(rig.Run(decoder, {0, 0, 8, 8, 5}, first.Bytes(), 1), first.Size());
    // The new rectangle sends no colours. Its one 1 x 1 sub-rectangle must come out green on a
    // blue tile.
    const Wire second = Wire().U8(AnySubrects).U8(1).U8(XY(0, 0)).U8(WH(1, 1));
    EXPECT_EQ(rig.Run(decoder, {16, 16, 4, 4, 5}, second.Bytes(), 1), second.Size());
    EXPECT_EQ(rig.frame.GetPixel(16, 16), Rgb(0, 255, 0));
    EXPECT_EQ(rig.frame.GetPixel(17, 17), Rgb(0, 0, 255));
}

TEST(HextileDecoderTest, NewDecoderStartsWithBlack) {
    const HextileDecoder decoder;
    EXPECT_EQ(decoder.HextileBackground(), 0u);
    EXPECT_EQ(decoder.HextileForeground(), 0u);
}

TEST(HextileDecoderTest, ZeroWidthOrHeightHasNoTilesAndReadsNothing) {
    for (const auto& [w, h] : {std::pair{0, 16}, {16, 0}, {0, 0}}) {
        DecoderRig rig(16, 16, Format32());
        HextileDecoder decoder;
        // With a zero width or height, the decoder finishes at once and leaves all five fed bytes
        // unread.
        decoder.Begin({0, 0, w, h, 5});
        rig.Feed({Background, 1, 2, 3, 4});
        EXPECT_EQ(rig.Step(decoder), RectDone);
        EXPECT_EQ(rig.in.RecvCount(), 5u);
        EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 16, 16, 0));
    }
}

// Appends one tile of a kind chosen by its index: raw, background with foreground and
// plain sub-rectangles, nothing (mask 0), 255 coloured sub-rectangles, foreground only,
// background only.
void AppendTile(Wire& w, int index, int bytesPerPixel, int tileW, int tileH) {
    // Each index gives its own seed, so neighbouring tiles of the same kind carry different pixel
    // values.
    const std::uint32_t seed = 0x9E3779B9u * (index + 1);
    switch (index % 6) {
    case 0:
        w.U8(Raw | Background); // other bits are ignored for raw tiles
        for (int i = 0; i < tileW * tileH; ++i) {
            w.Pixel(seed * (i + 1), bytesPerPixel);
        }
        break;
    case 1:
        // Traced, the three sub-rectangles are: 5 x 2 at (0, 0), 4 x 3 at (3, 4) and 3 x 4 at (6,
        // 8). In a short last-row tile, some of them reach past the tile.
        w.U8(Background | Foreground | AnySubrects)
            .Pixel(seed, bytesPerPixel)
            .Pixel(~seed, bytesPerPixel)
            .U8(3);
        for (int i = 0; i < 3; ++i) {
            w.U8(XY(i * 3, i * 4)).U8(WH(5 - i, 2 + i));
        }
        break;
    case 2:
        w.U8(0);
        break;
    case 3:
        // Each sub-rectangle is a pixel, then a position byte and a size byte derived from i. This
        // runs the position and size through many values, including ones reaching past the tile.
        w.U8(AnySubrects | Coloured).U8(255);
        for (int i = 0; i < 255; ++i) {
            w.Pixel(seed ^ (i * 0x01010101u), bytesPerPixel).U8(i).U8(i * 7);
        }
        break;
    case 4:
        // 0x55 places the sub-rectangle at (5, 5), and 0x77 makes it 8 x 8.
        w.U8(Foreground | AnySubrects).Pixel(seed >> 3, bytesPerPixel).U8(1).U8(0x55).U8(0x77);
        break;
    default:
        w.U8(Background).Pixel(seed >> 5, bytesPerPixel);
        break;
    }
}

TEST(HextileDecoderTest, ArrivingInAnyChunksGivesTheSameFrame) {
    // 40 x 35: three columns and three rows of tiles, the last ones partial; the frame
    // also cuts off the last column.
    const RectHeader rect{5, 3, 40, 35, 5};
    // Starting the kind sequence at each of the six offsets puts every tile kind at every one of
    // the nine tile positions, in each pixel size.
    for (const PixelFormat& format : {PixelFormat::EightBit(), Format16(), Format32()}) {
        for (int first = 0; first < 6; ++first) {
            Wire stream;
            int index = first;
            for (int ty = 0; ty < rect.h; ty += 16) {
                for (int tx = 0; tx < rect.w; tx += 16) {
                    AppendTile(stream, index++, format.BytesPerPixel(), std::min(16, rect.w - tx),
                               std::min(16, rect.h - ty));
                }
            }
            // The payload size is taken before the two extra bytes, so the decoder must stop
            // exactly where the next message begins.
            const std::size_t payload = stream.Size();
            stream.U8(0).U8(0); // the next message
            EXPECT_EQ(test::ExpectSameInAnyChunks([] { return HextileDecoder(); }, 42, 40, format,
                                                  rect, stream.Bytes()),
                      payload);
        }
    }
}

TEST(HextileDecoderTest, RawTileWaitsForAllItsPixels) {
    DecoderRig rig(16, 16, Format32());
    HextileDecoder decoder;
    // A 3 x 2 raw tile needs 1 mask byte and 6 pixels of 4 bytes each, 25 bytes in all. One byte
    // is held back.
    decoder.Begin({0, 0, 3, 2, 5});
    Wire stream = Wire().U8(Raw);
    for (int i = 0; i < 6; ++i) {
        stream.Pixel(Red, 4);
    }
    rig.Feed(stream.Bytes().data(), stream.Size() - 1);
    // The mask is taken first. After that, the decoder waits without consuming anything (Step
    // checks this) and draws nothing until all 24 pixel bytes are present.
    EXPECT_EQ(rig.Step(decoder), Progress);
    EXPECT_EQ(rig.Step(decoder), NeedMoreData);
    EXPECT_EQ(rig.Step(decoder), NeedMoreData);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 16, 16, 0));
    rig.Feed(stream.Bytes().data() + stream.Size() - 1, 1);
    EXPECT_EQ(rig.Step(decoder), RectDone);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 3, 2, Rgb(255, 0, 0)));
}

// Sub-rectangle bytes 0xFF 0xFF describe 16 x 16 at (15, 15): far outside a 4 x 4 last
// tile in the frame's corner. Only what lies inside the frame is drawn.
TEST(HextileDecoderTest, OversizedSubrectangleInAPartialTileAtTheFrameEdgeIsClipped) {
    // A 20 x 20 rectangle has four tiles. The first three are plain blue, so the fourth, 4 x 4 at
    // (16, 16), carries the test.
    DecoderRig rig(20, 20, Format32());
    HextileDecoder decoder;
    Wire stream;
    for (int t = 0; t < 3; ++t) {
        stream.U8(Background).Pixel(Blue, 4);
    }
    // The first sub-rectangle lands at (31, 31), wholly outside the frame. The second, sized 0xFF,
    // is 16 x 16 at the tile's origin.
    stream.U8(Background | Foreground | AnySubrects)
        .Pixel(Green, 4)
        .Pixel(Red, 4)
        .U8(2)
        .U8(0xFF)
        .U8(0xFF)
        .U8(0x00)
        .U8(0xFF);
    EXPECT_EQ(rig.Run(decoder, {0, 0, 20, 20, 5}, stream.Bytes(), 1), stream.Size());
    // The second sub-rectangle, 16 x 16 at the tile's corner (16, 16), keeps 4 x 4.
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 16, 16, 20, 20, Rgb(255, 0, 0)));
}

TEST(HextileDecoderTest, RawTilesReachingPastTheFrameAreClipped) {
    DecoderRig rig(24, 20, PixelFormat::EightBit());
    HextileDecoder decoder;
    Wire stream;
    // The rectangle runs from (10, 8) to (40, 38) and is split into 16 + 14 columns and 16 + 14
    // rows of raw tiles. The frame ends at (24, 20).
    const RectHeader rect{10, 8, 30, 30, 5};
    for (int ty = 0; ty < 30; ty += 16) {
        for (int tx = 0; tx < 30; tx += 16) {
            const int tw = std::min(16, 30 - tx), th = std::min(16, 30 - ty);
            stream.U8(Raw).Repeat(0xFF, std::size_t(tw) * th);
        }
    }
    // Chunks of 13 bytes cut through the raw tiles, so the pixels arrive part by part.
    EXPECT_EQ(rig.Run(decoder, rect, stream.Bytes(), 13), stream.Size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 10, 8, 24, 20, Rgb(255, 255, 255)));
}

// Three-byte pixels cannot be drawn, but each value takes its three bytes and raw tiles
// are consumed whole, so the stream stays in step.
TEST(HextileDecoderTest, ThreeBytePixelsKeepTheStreamInStep) {
    PixelFormat f24 = Format32();
    f24.bitsPerPixel = 24;
    DecoderRig rig(32, 16, f24);
    HextileDecoder decoder;
    // The raw tile takes 16 * 16 * 3 = 768 bytes. The second tile then takes a 3-byte background,
    // a count of 1 and one coloured sub-rectangle.
    Wire stream = Wire().U8(Raw).Repeat(0xFF, 16 * 16 * 3);
    stream.U8(Background | AnySubrects | Coloured).Pixel(1, 3).U8(1).Pixel(2, 3).U8(0).U8(0);
    const std::size_t payload = stream.Size();
    // The extra 0xAA must stay unread, which shows the 3-byte pixels kept every field aligned.
    stream.U8(0xAA);
    EXPECT_EQ(rig.Run(decoder, {0, 0, 32, 16, 5}, stream.Bytes(), 3), payload);
}

// Sessions recorded from TigerVNC's Xvnc, in its own 32-bit format and in the 8-bit one.
TEST(RecordedSessionTest, XvncHextile) {
    // The second argument is the number of rectangles the recording is expected to contain.
    test::ExpectRecordedSessionDecodes("xvnc-hextile-32", 2188);
}

TEST(RecordedSessionTest, XvncHextileEightBit) {
    test::ExpectRecordedSessionDecodes("xvnc-hextile-8", 4782);
}

} // namespace
} // namespace corvex::viewer
