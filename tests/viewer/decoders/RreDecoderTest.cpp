/*
 * Tests the RRE decoder in both its layouts by building payloads with a local writer and driving
 * the decoder through a DecoderRig, which buffers fed bytes and steps the decoder one call at a
 * time. Each Step returns Progress, NeedMoreData or RectDone. The parameterised suite runs every
 * case for RRE and for CoRRE. It checks that the background is painted first and that a
 * sub-rectangle is drawn only once all its bytes are buffered. It also checks that later
 * sub-rectangles overdraw earlier ones, that any chunking gives the same frame, and that huge
 * counts and three-byte pixels keep the stream in step.
 */
#include "viewer/decoders/RreDecoder.h"

#include "DecoderTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace corvex::viewer {

// Found by the test framework through the enumeration's namespace.
static void PrintTo(RreDecoder::Layout layout, std::ostream* out) {
    *out << (layout == RreDecoder::Layout::RRE ? "RRE" : "CoRRE");
}

namespace {

using test::DecoderRig;
using test::Format16;
using test::Format32;
using test::Rgb;
using test::Value32;
using test::Wire;
using Layout = RreDecoder::Layout;

// A sub-rectangle as Payload writes it: its pixel value, then its position relative to the
// rectangle and its size.
struct Subrect {
    std::uint32_t value;
    int x, y, w, h;
};

// The payload of an RRE or CoRRE rectangle.
Wire Payload(Layout layout, int bytesPerPixel, std::uint32_t background,
             const std::vector<Subrect>& subrects) {
    // Layout is a 32-bit count, the background pixel, then one pixel and four coordinates per
    // sub-rectangle, 16-bit for RRE and 8-bit for CoRRE. With 4-byte pixels the header is 4 + 4 =
    // 8 bytes, an RRE sub-rectangle 4 + 8 = 12 and a CoRRE one 4 + 4 = 8.
    Wire wire;
    wire.U32(static_cast<std::uint32_t>(subrects.size())).Pixel(background, bytesPerPixel);
    for (const Subrect& s : subrects) {
        wire.Pixel(s.value, bytesPerPixel);
        if (layout == Layout::RRE) {
            wire.U16(s.x).U16(s.y).U16(s.w).U16(s.h);
        } else {
            wire.U8(s.x).U8(s.y).U8(s.w).U8(s.h);
        }
    }
    return wire;
}

class RreLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(RreLayoutTest, NoSubrectanglesFinishesAfterTheBackground) {
    DecoderRig rig(20, 20, Format32());
    RreDecoder decoder(GetParam());
    // A 5 x 4 rectangle at (2, 3), so the background must fill up to the far corner (2 + 5, 3 + 4)
    // = (7, 7) and nothing else.
    decoder.Begin({2, 3, 5, 4, 2});
    rig.Feed(Payload(GetParam(), 4, Value32(0, 0, 255), {}).Bytes());
    EXPECT_EQ(rig.Step(decoder), RectDone);
    // The 8-byte header is the whole payload here, so none of it may be left buffered.
    EXPECT_EQ(rig.in.RecvCount(), 0u);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 2, 3, 7, 7, Rgb(0, 0, 255)));
}

TEST_P(RreLayoutTest, BackgroundFirstThenEachSubrectangleOnceItIsBuffered) {
    DecoderRig rig(20, 20, Format32());
    RreDecoder decoder(GetParam());
    const Wire payload =
        Payload(GetParam(), 4, Value32(0, 0, 255),
                {{Value32(255, 0, 0), 1, 1, 2, 2}, {Value32(0, 255, 0), 3, 3, 1, 1}});
    const std::size_t header = 8;
    decoder.Begin({4, 4, 8, 8, 2});
    // Everything but the last byte: for RRE that is 31 of 8 + 2 x 12 = 32 bytes, so the first
    // sub-rectangle is complete and the second is one byte short.
    rig.Feed(payload.Bytes().data(), payload.Size() - 1);
    EXPECT_EQ(rig.Step(decoder), Progress);
    EXPECT_EQ(decoder.RreState(), 1);
    EXPECT_EQ(decoder.RreSubrectCount(), 2u);
    // The first Step takes only the 8-byte header and paints the background; the sub-rectangle
    // bytes stay buffered.
    EXPECT_EQ(rig.in.RecvCount(), payload.Size() - 1 - header);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 4, 4, 12, 12, Rgb(0, 0, 255)));
    EXPECT_EQ(rig.Step(decoder), Progress) << "the whole first sub-rectangle is drawn";
    // The sub-rectangle at (1, 1) of size 2 is offset by the rectangle's (4, 4), so it covers (5,
    // 5) up to (7, 7).
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 5, 5, 7, 7, Rgb(255, 0, 0)));
    EXPECT_EQ(rig.Step(decoder), NeedMoreData);
    EXPECT_EQ(rig.frame.GetPixel(7, 7), Rgb(0, 0, 255)) << "not the partial second one";
    rig.Feed(payload.Bytes().data() + payload.Size() - 1, 1);
    // The missing byte completes the second sub-rectangle, so the decoder finishes in one more
    // Step and leaves nothing buffered.
    EXPECT_EQ(rig.Step(decoder), RectDone);
    EXPECT_EQ(rig.in.RecvCount(), 0u);
    EXPECT_EQ(decoder.RreState(), 1);
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 5, 5, 7, 7, Rgb(255, 0, 0)));
    // The 1 x 1 sub-rectangle at (3, 3) lands on (4 + 3, 4 + 4 - 1) = (7, 7).
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 7, 7, 8, 8, Rgb(0, 255, 0)));
}

TEST_P(RreLayoutTest, LaterSubrectangleWins) {
    DecoderRig rig(16, 16, PixelFormat::EightBit());
    RreDecoder decoder(GetParam());
    // The two 4 x 4 squares overlap on (2..3, 2..3). (1, 1) and (3, 1) are covered only by the
    // first, and (5, 5) only by the second.
    const Wire payload = Payload(GetParam(), 1, 0x00, {{0x07, 0, 0, 4, 4}, {0x38, 2, 2, 4, 4}});
    // The decoder must consume exactly the payload, fed in chunks of up to 1000 bytes.
    EXPECT_EQ(rig.Run(decoder, {0, 0, 8, 8, 2}, payload.Bytes(), 1000), payload.Size());
    EXPECT_EQ(rig.frame.GetPixel(1, 1), Rgb(255, 0, 0));
    EXPECT_EQ(rig.frame.GetPixel(3, 3), Rgb(0, 255, 0));
    EXPECT_EQ(rig.frame.GetPixel(5, 5), Rgb(0, 255, 0));
    EXPECT_EQ(rig.frame.GetPixel(3, 1), Rgb(255, 0, 0));
}

TEST_P(RreLayoutTest, ArrivingInAnyChunksGivesTheSameFrame) {
    for (const PixelFormat& format : {PixelFormat::EightBit(), Format16(), Format32()}) {
        std::vector<Subrect> subrects;
        // Forty sub-rectangles whose values are wider than some pixel sizes and whose positions
        // and sizes vary with i, so every format sees many different chunk boundaries.
        for (int i = 0; i < 40; ++i) {
            subrects.push_back(
                {0x2545F491u * (i + 3), (i * 7) % 30, (i * 5) % 20, 1 + i % 9, 1 + i % 6});
        }
        Wire stream = Payload(GetParam(), format.BytesPerPixel(), 0x1234567, subrects);
        // The size is taken before the trailing message is appended, so the expectation checks
        // that the decoder stops exactly at the payload's end.
        const std::size_t payload = stream.Size();
        stream.U8(0).U8(0).U16(1); // the next message
        EXPECT_EQ(test::ExpectSameInAnyChunks([&] { return RreDecoder(GetParam()); }, 48, 32,
                                              format, {3, 2, 30, 20, 2}, stream.Bytes()),
                  payload);
    }
}

// A 32-bit byte count of (12 x 0x20000001) would wrap to 12: the decoder must wait for
// the real amount instead of reading past what is buffered.
// A huge announced count is taken a sub-rectangle at a time, however many arrive.
TEST_P(RreLayoutTest, HugeSubrectangleCountIsDecodedAsItArrives) {
    for (const std::uint32_t count : {0x20000001u, 0x40000001u, 0x80000000u, 0xFFFFFFFFu}) {
        DecoderRig rig(16, 16, Format32());
        RreDecoder decoder(GetParam());
        decoder.Begin({0, 0, 4, 4, 2});
        rig.Feed(Wire().U32(count).Pixel(Value32(1, 2, 3), 4).Bytes());
        // The first Step reads only the count and the background; no sub-rectangle bytes have
        // arrived yet.
        EXPECT_EQ(rig.Step(decoder), Progress);
        EXPECT_EQ(decoder.RreSubrectCount(), count);
        // 64 zero bytes hold five 12-byte RRE sub-rectangles with 4 bytes left over, or eight
        // 8-byte CoRRE ones with none left over.
        const std::size_t each = GetParam() == Layout::RRE ? 12 : 8;
        rig.Feed(std::vector<std::uint8_t>(64, 0x00));
        EXPECT_EQ(rig.Step(decoder), Progress) << count;
        EXPECT_EQ(rig.in.RecvCount(), 64 % each);
        // Far fewer sub-rectangles than announced have arrived, so the decoder must wait rather
        // than finish or read on.
        EXPECT_EQ(rig.Step(decoder), NeedMoreData) << count;
    }
}

// 24 bits per pixel is not drawn sensibly, but every pixel value takes its three bytes,
// so the stream stays in step.
TEST_P(RreLayoutTest, ThreeBytePixelsKeepTheStreamInStep) {
    PixelFormat f24 = Format32();
    f24.bitsPerPixel = 24;
    DecoderRig rig(16, 16, f24);
    RreDecoder decoder(GetParam());
    // With 3-byte pixels the RRE payload is 4 + 3 + 2 x (3 + 8) = 29 bytes and the CoRRE one 4 + 3
    // + 2 x (3 + 4) = 21.
    Wire stream = Payload(GetParam(), 3, 0, {{1, 0, 0, 1, 1}, {2, 1, 1, 1, 1}});
    const std::size_t payload = stream.Size();
    stream.U8(0xAA);
    // The trailing 0xAA belongs to the next message, so only the payload may be consumed, fed two
    // bytes at a time.
    EXPECT_EQ(rig.Run(decoder, {0, 0, 4, 4, 2}, stream.Bytes(), 2), payload);
}

// Every RreLayoutTest case runs once per layout and is named after it.
INSTANTIATE_TEST_SUITE_P(Layouts, RreLayoutTest, ::testing::Values(Layout::RRE, Layout::CoRRE),
                         [](const auto& info) {
                             return info.param == Layout::RRE ? "RRE" : "CoRRE";
                         });

TEST(CoRreDecoderTest, SubrectangleIsPlacedRelativeToTheRectangle) {
    DecoderRig rig(300, 300, Format32());
    RreDecoder decoder(Layout::CoRRE);
    const Wire payload =
        Payload(Layout::CoRRE, 4, Value32(0, 0, 0), {{Value32(255, 255, 0), 2, 3, 4, 5}});
    // The sub-rectangle at (2, 3) of size 4 x 5 in a rectangle at (100, 200) must cover (102, 203)
    // up to (106, 208).
    EXPECT_EQ(rig.Run(decoder, {100, 200, 20, 20, 4}, payload.Bytes(), 3), payload.Size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 102, 203, 106, 208, Rgb(255, 255, 0)));
}

// Sub-rectangles are not held to their rectangle; what falls inside the frame is drawn and
// nothing outside it is touched.
TEST(RreDecoderTest, SubrectanglesOutsideTheRectangleAndTheFrameAreClipped) {
    DecoderRig rig(64, 48, PixelFormat::EightBit());
    RreDecoder decoder(Layout::RRE);
    const std::uint8_t white = 0xFF;
    // After the rectangle's (10, 5) offset, the third sub-rectangle starts at x 60010 and the
    // fourth at y 1005, both beyond the 64 x 48 frame.
    const Wire payload = Payload(Layout::RRE, 1, 0x00,
                                 {{white, 50, 40, 100, 100},
                                  {white, 65535, 65535, 65535, 65535},
                                  {white, 60000, 0, 65535, 1},
                                  {white, 0, 1000, 10, 10}});
    EXPECT_EQ(rig.Run(decoder, {10, 5, 4, 4, 2}, payload.Bytes(), 5), payload.Size());
    // (10 + 50, 5 + 40) onwards, clipped at the frame's corner.
    EXPECT_EQ(rig.frame.GetPixel(60, 45), Rgb(255, 255, 255));
    EXPECT_EQ(rig.frame.GetPixel(63, 47), Rgb(255, 255, 255));
    // (10 + 65535, 5 + 65535) wraps to (9, 4) at 16 bits.
    EXPECT_EQ(rig.frame.GetPixel(9, 4), Rgb(255, 255, 255));
    // The neighbours to the left and above stay unpainted, so the wrapped sub-rectangle starts
    // exactly at (9, 4).
    EXPECT_EQ(rig.frame.GetPixel(8, 4), 0u);
    EXPECT_EQ(rig.frame.GetPixel(9, 3), 0u);
}

TEST(CoRreDecoderTest, SubrectanglesOutsideTheFrameAreClipped) {
    DecoderRig rig(20, 10, PixelFormat::EightBit());
    RreDecoder decoder(Layout::CoRRE);
    const Wire payload =
        Payload(Layout::CoRRE, 1, 0x00, {{0xFF, 255, 255, 255, 255}, {0xFF, 5, 0, 255, 255}});
    EXPECT_EQ(rig.Run(decoder, {10, 5, 4, 4, 4}, payload.Bytes(), 1), payload.Size());
    EXPECT_TRUE(test::OnlyAreaHas(rig.frame, 15, 5, 20, 10, Rgb(255, 255, 255)));
}

// Sessions recorded from TigerVNC's Xvnc (RRE) and x11vnc (CoRRE), Raw mixed in.
TEST(RecordedSessionTest, XvncRre) {
    test::ExpectRecordedSessionDecodes("xvnc-rre-32", 38 + 396);
}

TEST(RecordedSessionTest, X11vncCoRre) {
    test::ExpectRecordedSessionDecodes("x11vnc-corre-32", 9362 + 28);
}

} // namespace
} // namespace corvex::viewer
