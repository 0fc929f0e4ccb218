/*
 * Tests CursorDecoder against the shape a model builds from the same payload. DecodeCutAt feeds
 * the payload plus three bytes of a following message in two pieces through a DecoderRig. It steps
 * the decoder until RectDone and checks that the decoder consumed exactly its payload and reported
 * no status. The parameterised test repeats this for every cut point. The limit tests cover the
 * largest accepted shape, oversize shapes skipped with a status, and the PayloadSize arithmetic.
 */
#include "viewer/decoders/CursorDecoder.h"

#include "DecoderTestSupport.h"
#include "models/CursorModel.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::viewer::test {
namespace {

using cursor_model::ExpectedShape;
using cursor_model::MadeUpPayload;

struct ShapeCase {
    const char* name;
    PixelFormat format;
    int width, height;
    int hotX, hotY; // as sent
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

// Bytes of the next message, which the decoder must leave alone.
const Bytes Behind = {0xA5, 0x5A, 0xC3};

// Feeds the payload and what follows it in two pieces, cut at `cut`, calling the decoder
// until it is done. The shape it made, or the failure.
std::optional<CursorShape> DecodeCutAt(const ShapeCase& c, const Bytes& payload, std::size_t cut) {
    DecoderRig rig(8, 8, c.format);
    CursorDecoder decoder;
    // The rectangle's x and y carry the hot spot, and w and h carry the shape size.
    decoder.Begin({c.hotX, c.hotY, c.width, c.height, EncodingCursor});
    Bytes stream = payload;
    PutBytes(stream, Behind);
    rig.Feed(stream.data(), cut);
    bool fedAll = false;
    // The call bound turns a decoder that never finishes into a failure instead of a hang.
    for (int calls = 0; calls < 10'000; ++calls) {
        const DecodeStep step = rig.Step(decoder);
        if (step == RectDone) {
            // Bytes still buffered: the three Behind bytes once both pieces are in, otherwise
            // whatever the first piece held past the payload, which is zero when the cut falls at
            // its end.
            EXPECT_EQ(rig.in.RecvCount(), fedAll ? Behind.size() : cut - payload.size())
                << "the decoder took other than its payload";
            EXPECT_TRUE(rig.statuses.empty());
            return decoder.Shape();
        }
        if (step == NeedMoreData) {
            // A second request for data after the whole stream is in means the decoder wants bytes
            // past its payload.
            if (fedAll) {
                ADD_FAILURE() << "the decoder waits past its payload";
                return std::nullopt;
            }
            rig.Feed(stream.data() + cut, stream.size() - cut);
            fedAll = true;
        }
    }
    ADD_FAILURE() << "the decoder does not finish";
    return std::nullopt;
}

class CursorDecoderTest : public ::testing::TestWithParam<ShapeCase> {};

// Whole, and cut in two at every byte of the payload: the same shape as the model's.
TEST_P(CursorDecoderTest, ShapeMatchesTheModelWhereverTheStreamIsCut) {
    const ShapeCase& c = GetParam();
    // The seed depends on the size, so each case gets different pixel and mask bytes.
    const Bytes payload = MadeUpPayload(c.format, c.width, c.height, 7u * c.width + c.height);
    const CursorShape expected =
        ExpectedShape(c.format, c.width, c.height, c.hotX, c.hotY, payload);
    // Cut 0 delivers everything in the second piece; a cut equal to the payload size delivers the
    // payload whole and only the trailing bytes later.
    for (std::size_t cut = 0; cut <= payload.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::optional<CursorShape> shape = DecodeCutAt(c, payload, cut);
        ASSERT_TRUE(shape.has_value());
        EXPECT_EQ(*shape, expected);
    }
}

// Mask rows take (width + 7) / 8 bytes, so a width of 9 needs 2, 17 needs 3, and 8 needs exactly 1
// with no spare bits; zero-sized shapes have an empty payload.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CursorDecoderTest,
    ::testing::Values(
        ShapeCase{"Bits32_5x3_HotSpotInside", Format32(), 5, 3, 2, 1},
        ShapeCase{"Bits16_9x4_MaskRowsOfTwoBytes", Format16(), 9, 4, 0, 3},
        ShapeCase{"Bits8_17x2_MaskRowsOfThreeBytes", PixelFormat::EightBit(), 17, 2, 16, 1},
        ShapeCase{"Bits32_8x8_MaskRowsWithoutPadding", Format32(), 8, 8, 7, 7},
        ShapeCase{"Bits16_1x1", Format16(), 1, 1, 0, 0},
        ShapeCase{"Bits32_HotSpotPastTheEdgesIsMovedOntoThem", Format32(), 4, 3, 4, 65535},
        ShapeCase{"Bits8_HotSpotFarOutside", PixelFormat::EightBit(), 3, 6, 65535, 200},
        ShapeCase{"Bits32_EmptyShape", Format32(), 0, 0, 3, 3},
        ShapeCase{"Bits16_NoWidth", Format16(), 0, 12, 0, 0},
        ShapeCase{"Bits8_NoHeight", PixelFormat::EightBit(), 12, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorDecoderLimitTest, TheLargestShapeIsTaken) {
    const ShapeCase c{"256x256", Format32(), CursorDecoder::MaxSide, CursorDecoder::MaxSide,
                      255,       0};
    const Bytes payload = MadeUpPayload(c.format, c.width, c.height, 1);
    const CursorShape expected =
        ExpectedShape(c.format, c.width, c.height, c.hotX, c.hotY, payload);
    // Cuts at the start, one byte short of the end, and at the end.
    for (const std::size_t cut : {std::size_t{0}, payload.size() - 1, payload.size()}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(DecodeCutAt(c, payload, cut), expected);
    }
}

// Larger shapes are dropped as they stream in, a piece at a time, and leave no shape.
TEST(CursorDecoderLimitTest, ShapesLargerThanTheLimitAreSkippedAsTheyStream) {
    for (const auto& [w, h] :
         {std::pair{CursorDecoder::MaxSide + 1, 1}, std::pair{1, CursorDecoder::MaxSide + 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Pixel bytes at four per pixel plus mask rows of (w + 7) / 8 bytes each; for example, 9 x
        // 1 would give 36 + 2 = 38 bytes.
        const std::size_t payload = std::size_t(w) * h * 4 + (std::size_t(w) + 7) / 8 * h;
        DecoderRig rig(8, 8, Format32());
        CursorDecoder decoder;
        const std::size_t consumed =
            rig.Run(decoder, {0, 0, w, h, EncodingCursor}, Bytes(payload, 0xEE), 100);
        EXPECT_EQ(consumed, payload);
        EXPECT_FALSE(decoder.Shape().has_value());
        // Exactly one status, naming the refused size.
        EXPECT_EQ(rig.statuses,
                  (std::vector<std::string>{"Cursor Shape Too Large, Skipped:" + std::to_string(w) +
                                            "x" + std::to_string(h)}));
    }
}

TEST(CursorDecoderLimitTest, PayloadSizeIsComputedWithoutOverflow) {
    // (65535 + 7) / 8 is 8192 mask bytes per row, and the total is far above 2^32, so it must be
    // computed in 64 bits.
    EXPECT_EQ(CursorDecoder::PayloadSize(4, 65535, 65535),
              65535ull * 65535ull * 4ull + 8192ull * 65535ull);
    EXPECT_EQ(CursorDecoder::PayloadSize(1, 9, 2), 9u * 2u + 2u * 2u);
    // Zero width means no pixels and mask rows of zero bytes.
    EXPECT_EQ(CursorDecoder::PayloadSize(2, 0, 5), 0u);
}

} // namespace
} // namespace corvex::viewer::test
