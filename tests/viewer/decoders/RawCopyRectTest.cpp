/*
 * Tests RawDecoder::RawDataSize, the Raw and CopyRect decoders, and DecoderSet's mapping from
 * encoding numbers to decoders. Raw tests check that whole rows are drawn while a partial row
 * waits, that empty rectangles take nothing, and that clipping, undrawable formats and rectangles
 * larger than the buffer all work, with trailing bytes left unread. CopyRect tests check the
 * four-byte big-endian source position, the status line reported for each rectangle, and a copy
 * whose source and destination overlap. Recorded sessions are then replayed through the message
 * reader.
 */
#include "DecoderTestSupport.h"
#include "viewer/decoders/CopyRectDecoder.h"
#include "viewer/decoders/DecoderSet.h"
#include "viewer/decoders/RawDecoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer {
namespace {

using test::DecoderRig;
using test::Format16;
using test::Format32;
using test::Rgb;
using test::Value32;
using test::Wire;

TEST(RawDataSizeTest, IsBitsPerPixelOverEightTimesAreaRoundedHalfToEven) {
    struct Case {
        int bits, w, h;
        std::uint64_t size;
    };
    // Traced examples: 12 bits at 1 x 1 is 1.5 bytes and rounds to 2, 12 x 3 = 36 bits is 4.5
    // bytes and rounds to 4, and 4 bits at 1 x 1 is 0.5 and rounds to 0. At 65535 x 65535 x 4, the
    // result needs more than 32 bits.
    for (const Case c : {Case{8, 10, 10, 100}, Case{16, 3, 5, 30}, Case{32, 100, 50, 20000},
                         Case{32, 65535, 65535, 4ull * 65535 * 65535}, Case{24, 3, 1, 9},
                         Case{32, 0, 7, 0}, Case{12, 1, 1, 2}, Case{12, 1, 3, 4}, Case{4, 1, 1, 0},
                         Case{4, 3, 1, 2}, Case{1, 12, 1, 2}, Case{0, 9, 9, 0}}) {
        EXPECT_EQ(RawDecoder::RawDataSize(c.bits, c.w, c.h), c.size)
            << c.bits << " bits, " << c.w << " x " << c.h;
    }
}

// 100 x 50 at 32 bits per pixel: 20000 bytes, drawn only once all have arrived.
TEST(RawDecoderTest, DrawsEveryWholeRowAsItArrives) {
    // Each row is 100 * 4 = 400 bytes. With 399 bytes fed, not even the first row is whole.
    DecoderRig rig(120, 60, Format32());
    Wire payload;
    for (int i = 0; i < 100 * 50; ++i) {
        payload.Pixel(Value32(200, 100, 50), 4);
    }
    ASSERT_EQ(payload.Size(), 20000u);
    RawDecoder raw;
    raw.Begin({10, 5, 100, 50, 0});
    rig.Feed(payload.Bytes().data(), 399);
    EXPECT_EQ(rig.Step(raw), NeedMoreData) << "not a whole row yet";
    EXPECT_EQ(rig.in.RecvCount(), 399u);
    // With 19999 bytes in, 49 whole rows (y 5 to 53) are drawn, and the last row's 399 bytes stay
    // in the buffer.
    rig.Feed(payload.Bytes().data() + 399, 19999 - 399);
    EXPECT_EQ(rig.Step(raw), Progress);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 10, 5, 110, 54, Rgb(200, 100, 50)));
    EXPECT_EQ(rig.in.RecvCount(), 399u) << "the last row waits whole";
    EXPECT_EQ(rig.Step(raw), NeedMoreData);
    rig.Feed(payload.Bytes().data() + 19999, 1);
    EXPECT_EQ(rig.Step(raw), RectDone);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 10, 5, 110, 55, Rgb(200, 100, 50)));
    EXPECT_EQ(rig.in.RecvCount(), 0u);
    // Once the buffer is drained, both its read and write positions are expected back at zero.
    EXPECT_EQ(rig.in.RecvReadPos(), 0u);
    EXPECT_EQ(rig.in.RecvWritePos(), 0u);
}

TEST(RawDecoderTest, EmptyRectangleTakesNothingAndFinishes) {
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
        DecoderRig rig(8, 8, Format32());
        // These three bytes belong to the next message, so an empty rectangle must leave them all
        // in place.
        rig.Feed({1, 2, 3});
        RawDecoder raw;
        raw.Begin({1, 1, w, h, 0});
        EXPECT_EQ(rig.Step(raw), RectDone);
        EXPECT_EQ(rig.in.RecvCount(), 3u);
        EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 8, 8, 0));
    }
}

TEST(RawDecoderTest, ArrivingInAnyChunksGivesTheSameFrame) {
    for (const PixelFormat& format : {PixelFormat::EightBit(), Format16(), Format32()}) {
        Wire stream;
        for (int i = 0; i < 7 * 5; ++i) {
            stream.Pixel(0x9E3779B9u * (i + 1), format.BytesPerPixel());
        }
        // The rectangle is 7 x 5, so the decoder must consume exactly the 35 pixels and leave this
        // byte.
        stream.U8(0xEE); // the next message
        EXPECT_EQ(test::ExpectSameInAnyChunks([] { return RawDecoder(); }, 16, 16, format,
                                              {3, 4, 7, 5, 0}, stream.Bytes()),
                  stream.Size() - 1);
    }
}

TEST(RawDecoderTest, RectangleReachingPastTheFrameIsClipped) {
    DecoderRig rig(8, 8, PixelFormat::EightBit());
    RawDecoder raw;
    const std::vector<std::uint8_t> white(10 * 10, 0xFF);
    // All 100 bytes are consumed, but only the 3 x 2 corner from (5, 6) to (8, 8) lies inside the
    // frame.
    EXPECT_EQ(rig.Run(raw, {5, 6, 10, 10, 0}, white, 7), white.size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 5, 6, 8, 8, Rgb(255, 255, 255)));
}

// 24 bits per pixel cannot be drawn, but its payload is still taken whole.
TEST(RawDecoderTest, UndrawableFormatConsumesThePayload) {
    PixelFormat f24 = Format32();
    f24.bitsPerPixel = 24;
    DecoderRig rig(8, 8, f24);
    RawDecoder raw;
    // A 4 x 2 rectangle at 3 bytes per pixel takes 24 bytes. The extra 25th byte must stay unread,
    // and the frame stays black.
    const std::vector<std::uint8_t> stream(3 * 4 * 2 + 1, 0xFF);
    EXPECT_EQ(rig.Run(raw, {0, 0, 4, 2, 0}, stream, 5), 24u);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 0, 0, 8, 8, 0));
}

// 3840 x 2160 at 32 bits per pixel is 33 MB, five times the receive buffer's first size.
TEST(RawDecoderTest, RectangleLargerThanTheInitialBufferCompletes) {
    const int w = 3840, h = 2160;
    DecoderRig rig(w, h, Format32());
    // 3840 * 2160 * 4 = 33,177,600 bytes, fed in 256 KiB chunks.
    std::vector<std::uint8_t> payload(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < payload.size(); i += 4) {
        // Pixels go least significant byte first, and Format32 keeps blue in the low byte. So
        // pixel n gets blue n & 0xFF, giving 5 at (5, 0).
        payload[i] = static_cast<std::uint8_t>(i / 4); // blue follows the pixel number
    }
    RawDecoder raw;
    EXPECT_EQ(rig.Run(raw, {0, 0, w, h, 0}, payload, 256 * 1024), payload.size());
    EXPECT_EQ(rig.frame.GetPixel(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(rig.frame.GetPixel(5, 0), Rgb(0, 0, 5));
    EXPECT_EQ(rig.frame.GetPixel(w - 1, h - 1), Rgb(0, 0, (w * h - 1) & 0xFF));
}

TEST(CopyRectDecoderTest, CopiesAndReportsTheSource) {
    DecoderRig rig(200, 100, Format32());
    // The source area is [120, 130) x [48, 53). The 10 x 5 destination is at (10, 20).
    rig.frame.FillRect(120, 48, 130, 53, Rgb(1, 2, 3));
    CopyRectDecoder copy;
    const Wire source = Wire().U16(120).U16(48).U8(0xEE);
    // Two big-endian 16-bit fields give the source (120, 48). The trailing 0xEE is not consumed,
    // so exactly 4 bytes are.
    EXPECT_EQ(rig.Run(copy, {10, 20, 10, 5, 1}, source.Bytes(), 1), 4u);
    EXPECT_EQ(rig.statuses, std::vector<std::string>{"CopyRect Codec:120,48"});
    for (const auto& [x, y] : {std::pair{10, 20}, {19, 24}, {120, 48}, {129, 52}}) {
        EXPECT_EQ(rig.frame.GetPixel(x, y), Rgb(1, 2, 3));
    }
    // (20, 20) and (10, 25) lie just past the destination's right and bottom edges.
    EXPECT_EQ(rig.frame.GetPixel(20, 20), 0u);
    EXPECT_EQ(rig.frame.GetPixel(10, 25), 0u);
}

TEST(CopyRectDecoderTest, EveryRectangleReportsOnceAndWaitsForItsFourBytes) {
    DecoderRig rig(64, 64, Format32());
    CopyRectDecoder copy;
    copy.Begin({0, 0, 4, 4, 1});
    // Three of the four source bytes are not enough: the decoder waits and reports nothing.
    rig.Feed({0x00, 0x05, 0x00});
    EXPECT_EQ(rig.Step(copy), NeedMoreData);
    EXPECT_TRUE(rig.statuses.empty());
    rig.Feed({0x07});
    EXPECT_EQ(rig.Step(copy), RectDone);
    copy.Begin({1, 1, 4, 4, 1});
    // A source of (65535, 65535) lies outside the 64 x 64 frame. The rectangle still finishes and
    // is reported.
    rig.Feed({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(rig.Step(copy), RectDone);
    EXPECT_EQ(rig.statuses,
              (std::vector<std::string>{"CopyRect Codec:5,7", "CopyRect Codec:65535,65535"}));
}

// A scroll by a few pixels: source and destination overlap.
TEST(CopyRectDecoderTest, OverlappingCopyActsThroughATemporaryArea) {
    DecoderRig rig(32, 32, Format32());
    for (int y = 0; y < 32; ++y) {
        // Row y is filled with red value y, so each copied row shows where it came from.
        rig.frame.FillRect(0, y, 32, y + 1, Rgb(y, 0, 0));
    }
    CopyRectDecoder copy;
    // Copying from (0, 3) to (0, 0) over 29 rows shifts every row up by 3. Source rows 3 to 31
    // overlap destination rows 0 to 28.
    EXPECT_EQ(rig.Run(copy, {0, 0, 32, 29, 1}, Wire().U16(0).U16(3).Bytes(), 4), 4u);
    for (int y = 0; y < 29; ++y) {
        EXPECT_EQ(rig.frame.GetPixel(31, y), Rgb(y + 3, 0, 0)) << y;
    }
    // Row 31 lies outside the destination, so it keeps its own value.
    EXPECT_EQ(rig.frame.GetPixel(0, 31), Rgb(31, 0, 0));
}

TEST(DecoderSetTest, HasOneDecoderPerKnownEncoding) {
    DecoderSet set;
    EXPECT_NE(dynamic_cast<RawDecoder*>(set.For(0)), nullptr);
    EXPECT_NE(dynamic_cast<CopyRectDecoder*>(set.For(1)), nullptr);
    EXPECT_NE(dynamic_cast<RreDecoder*>(set.For(2)), nullptr);
    EXPECT_NE(dynamic_cast<RreDecoder*>(set.For(4)), nullptr);
    // Encodings 2 and 4 both map to an RreDecoder, but to two separate instances.
    EXPECT_NE(set.For(2), set.For(4));
    EXPECT_NE(dynamic_cast<HextileDecoder*>(set.For(5)), nullptr);
    EXPECT_EQ(set.For(5), set.For(5)) << "one Hextile decoder for the set's life";
    EXPECT_NE(dynamic_cast<ZrleDecoder*>(set.For(16)), nullptr);
    EXPECT_EQ(set.For(16), set.For(16)) << "one ZRLE decoder (and zlib stream) for the set's life";
    EXPECT_NE(dynamic_cast<TightDecoder*>(set.For(7)), nullptr);
    EXPECT_EQ(set.For(7), set.For(7))
        << "one Tight decoder (and its zlib streams) for the set's life";
    for (const std::uint32_t unknown : {3u, 6u, 15u, 17u, 0xFFFFFF11u, 0xFFFFFF21u}) {
        EXPECT_EQ(set.For(unknown), nullptr) << unknown;
    }
}

// Sessions recorded from TigerVNC's Xvnc while windows moved and text scrolled.
TEST(RecordedSessionTest, XvncRaw) {
    test::ExpectRecordedSessionDecodes("xvnc-raw-32", 103);
}

TEST(RecordedSessionTest, XvncCopyRectAmongRaw) {
    test::ExpectRecordedSessionDecodes("xvnc-copyrect-32", 321 + 84);
}

} // namespace
} // namespace corvex::viewer
