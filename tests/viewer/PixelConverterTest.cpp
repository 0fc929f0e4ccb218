/*
 * Checks PixelConverter, which reads a pixel's bytes least significant first, turns the value into
 * a colour by shifting and masking each channel and scaling it to 0..255, and draws blocks of wire
 * pixels into a FrameBitmap clipped to its edges. The single-pixel path (ReadPixel then
 * PixelToColor), the block path (DrawPixelBlock) and the fill shortcut (StoredPixel) are checked
 * against each other, and where they differ: the 32-bit block takes channel bytes unscaled.
 * Colours carry red in the low byte. PixelFormat's 16-byte wire record is also read and written
 * back.
 */
#include "viewer/PixelConverter.h"

#include "decoders/DecoderTestSupport.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PixelFormat.h"
#include "viewer/WireCursor.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace corvex::viewer {
namespace {

using test::Format16;
using test::Format32;
using test::Rgb;

// One pixel as it arrives on the wire and the colour PixelToColor must give for it.
struct ColourCase {
    const char* name;
    PixelFormat format;
    std::vector<std::uint8_t> bytes;
    std::uint32_t colour;
};

PixelFormat WithShifts(PixelFormat f, int r, int g, int b) {
    f.redShift = static_cast<std::uint8_t>(r);
    f.greenShift = static_cast<std::uint8_t>(g);
    f.blueShift = static_cast<std::uint8_t>(b);
    return f;
}

// Lets gtest show the case's name instead of its bytes.
void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.name;
}

class PixelColourTest : public ::testing::TestWithParam<ColourCase> {};

// Both paths agree whenever the 32-bit maxima are 255.
TEST_P(PixelColourTest, SinglePixelAndBlockGiveTheColour) {
    const ColourCase& c = GetParam();
    const PixelConverter converter(c.format);
    EXPECT_EQ(converter.PixelToColor(converter.ReadPixel(c.bytes.data())), c.colour);

    FrameBitmap frame(3, 3);
    converter.DrawPixelBlock(frame, c.bytes.data(), 1, 1, 1, 1);
    EXPECT_EQ(frame.GetPixel(1, 1), c.colour);
    // The stored row word must be ToStored of the same colour, so GetPixel and the stored form
    // agree.
    EXPECT_EQ(frame.Row(1)[1], FrameBitmap::ToStored(c.colour));
}

PixelFormat BigEndianFlag(PixelFormat f) {
    f.bigEndian = 1;
    return f;
}

// EightBitRedOne gives 1 * 255 / 7 truncated, 36 = 0x24; shifts 48, 40 and 32 act as 16, 8 and 0,
// giving the plain Rgb888 colour; the top byte and the bigEndian flag change nothing.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelColourTest,
    ::testing::Values(
        ColourCase{"EightBitWhite", PixelFormat::EightBit(), {0xFF}, 0x00FFFFFF},
        ColourCase{"EightBitRedOne", PixelFormat::EightBit(), {0x01}, 0x00000024},
        ColourCase{"EightBitMixed", PixelFormat::EightBit(), {0x5A}, 0x00556D48},
        ColourCase{"Rgb565Magenta", Format16(), {0x1F, 0xF8}, 0x00FF00FF},
        ColourCase{"Rgb565Green", Format16(), {0xE0, 0x07}, 0x0000FF00},
        ColourCase{
            "Rgb565BigEndianFlagIgnored", BigEndianFlag(Format16()), {0xE0, 0x07}, 0x0000FF00},
        ColourCase{"Rgb888", Format32(), {0x10, 0x20, 0x30, 0x00}, 0x00102030},
        ColourCase{"Rgb888TopByteIgnored", Format32(), {0x10, 0x20, 0x30, 0xAB}, 0x00102030},
        ColourCase{"Bgr888", WithShifts(Format32(), 0, 8, 16), {0x10, 0x20, 0x30, 0}, 0x00302010},
        ColourCase{"ShiftsAreModulo32",
                   WithShifts(Format32(), 48, 40, 32),
                   {0x10, 0x20, 0x30, 0},
                   0x00102030}),
    [](const auto& info) { return info.param.name; });

// The fills' shortcut gives the stored form of PixelToColor for every kind of format.
TEST(PixelConverterTest, StoredPixelIsTheStoredColour) {
    // Maxima other than 255 and a 24-bit width exercise the scaling and narrower values.
    PixelFormat scaled32 = Format32();
    scaled32.redMax = 1023;
    scaled32.greenMax = 15;
    scaled32.blueMax = 0;
    PixelFormat f24 = Format32();
    f24.bitsPerPixel = 24;
    for (const PixelFormat& format : {PixelFormat::EightBit(), Format16(), Format32(),
                                      WithShifts(Format32(), 0, 8, 16), scaled32, f24}) {
        const PixelConverter converter(format);
        for (std::uint32_t i = 0; i < 5000; ++i) {
            // The product wraps modulo 2^32 and scatters the 5000 values across the range.
            const std::uint32_t spread = i * 0x9E3779B9u;
            const std::uint32_t value =
                format.bitsPerPixel >= 32 ? spread : spread >> (32 - format.bitsPerPixel);
            ASSERT_EQ(converter.StoredPixel(value),
                      FrameBitmap::ToStored(converter.PixelToColor(value)))
                << int(format.bitsPerPixel) << " bits, value " << value;
        }
    }
}

TEST(PixelConverterTest, ThirtyTwoBitBlockTakesEightBitsUnscaledWhilePixelToColorScales) {
    PixelFormat f = Format32();
    f.redMax = f.greenMax = f.blueMax = 15;
    const PixelConverter converter(f);
    const std::uint8_t bytes[4] = {0x0F, 0x0F, 0x0F, 0};
    // PixelToColor scales 15 of 15 up to 255, while the block copies each 0x0F byte as it is.
    EXPECT_EQ(converter.PixelToColor(converter.ReadPixel(bytes)), Rgb(255, 255, 255));
    FrameBitmap frame(1, 1);
    converter.DrawPixelBlock(frame, bytes, 0, 0, 1, 1);
    EXPECT_EQ(frame.GetPixel(0, 0), Rgb(15, 15, 15));
}

TEST(PixelConverterTest, ChannelWithMaximumZeroIsZero) {
    for (const int bits : {8, 16, 32}) {
        PixelFormat f = bits == 8 ? PixelFormat::EightBit() : bits == 16 ? Format16() : Format32();
        // Blue keeps its maximum, so with 0xFF bytes it stays 255 in the top byte while red and
        // green are zero.
        f.redMax = 0;
        f.greenMax = 0;
        const PixelConverter converter(f);
        const std::uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        const std::uint32_t colour = converter.PixelToColor(converter.ReadPixel(bytes));
        EXPECT_EQ(colour & 0xFFFF, 0u) << bits;
        EXPECT_EQ(colour >> 16, 255u) << bits;
        FrameBitmap frame(1, 1);
        converter.DrawPixelBlock(frame, bytes, 0, 0, 1, 1);
        // The 32-bit block takes bytes unscaled, so it is left out of this check.
        if (bits != 32) {
            EXPECT_EQ(frame.GetPixel(0, 0), colour) << bits;
        }
    }
}

TEST(PixelConverterTest, ReadPixelAssemblesLeastSignificantByteFirst) {
    const std::uint8_t bytes[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    PixelFormat f = Format32();
    EXPECT_EQ(PixelConverter(PixelFormat::EightBit()).ReadPixel(bytes), 0x11u);
    EXPECT_EQ(PixelConverter(Format16()).ReadPixel(bytes), 0x2211u);
    EXPECT_EQ(PixelConverter(f).ReadPixel(bytes), 0x44332211u);
    f.bitsPerPixel = 24;
    // 24 bits take three bytes; 64 bits still take only four, leaving 0x55 out.
    EXPECT_EQ(PixelConverter(f).ReadPixel(bytes), 0x332211u);
    f.bitsPerPixel = 64;
    EXPECT_EQ(PixelConverter(f).ReadPixel(bytes), 0x44332211u);
}

TEST(PixelConverterTest, BlockIsWrittenRowByRowFromTheTop) {
    const PixelConverter converter(PixelFormat::EightBit());
    FrameBitmap frame(4, 3);
    // In the 8-bit format 0x07, 0x38 and 0xC0 fill the red, green and blue bits, so the first
    // three bytes give pure red, green and blue on row 1.
    const std::uint8_t block[6] = {0x07, 0x38, 0xC0, 0xFF, 0x00, 0x07};
    converter.DrawPixelBlock(frame, block, 1, 1, 3, 2);
    EXPECT_EQ(frame.GetPixel(1, 1), Rgb(255, 0, 0));
    EXPECT_EQ(frame.GetPixel(2, 1), Rgb(0, 255, 0));
    EXPECT_EQ(frame.GetPixel(3, 1), Rgb(0, 0, 255));
    EXPECT_EQ(frame.GetPixel(1, 2), Rgb(255, 255, 255));
    EXPECT_EQ(frame.GetPixel(2, 2), Rgb(0, 0, 0));
    EXPECT_EQ(frame.GetPixel(3, 2), Rgb(255, 0, 0));
    // The neighbours left of and above the block stay black.
    EXPECT_EQ(frame.GetPixel(0, 1), 0u);
    EXPECT_EQ(frame.GetPixel(1, 0), 0u);
}

// A block reaching over any edge keeps its inside pixels at their places and writes
// nothing else (the sanitizer build catches a write outside the bitmap).
TEST(PixelConverterTest, BlockIsClippedToTheFrame) {
    struct Case {
        int x, y;
    };
    for (const PixelFormat& format : {PixelFormat::EightBit(), Format16(), Format32()}) {
        const PixelConverter converter(format);
        const int bpp = converter.BytesPerPixel();
        // The cases reach over each edge, and (-20, 0) and (0, 40) lie wholly outside, where
        // nothing may be written.
        for (const Case c :
             {Case{-2, -3}, Case{5, 4}, Case{-4, 6}, Case{6, -5}, Case{-20, 0}, Case{0, 40}}) {
            const int w = 5, h = 6;
            // Pixel (i, j) of the block is white when i + j is even, else black.
            std::vector<std::uint8_t> block;
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    // The alternating pattern makes a block drawn one pixel off visible.
                    block.insert(block.end(), bpp, (i + j) % 2 == 0 ? 0xFF : 0x00);
                }
            }
            FrameBitmap frame(8, 9);
            // Filling with Rgb(1, 2, 3) tells untouched pixels apart from the block's black ones.
            frame.FillRect(0, 0, 8, 9, Rgb(1, 2, 3));
            converter.DrawPixelBlock(frame, block.data(), c.x, c.y, w, h);
            for (int y = 0; y < frame.Height(); ++y) {
                for (int x = 0; x < frame.Width(); ++x) {
                    const int i = x - c.x, j = y - c.y;
                    const bool inBlock = i >= 0 && i < w && j >= 0 && j < h;
                    const std::uint32_t expected = !inBlock           ? Rgb(1, 2, 3)
                                                   : (i + j) % 2 == 0 ? Rgb(255, 255, 255)
                                                                      : 0;
                    ASSERT_EQ(frame.GetPixel(x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST(PixelConverterTest, EmptyBlocksAndOtherPixelSizesWriteNothing) {
    PixelFormat f24 = Format32();
    f24.bitsPerPixel = 24;
    const std::vector<std::uint8_t> data(64, 0xFF);
    struct Case {
        PixelFormat format;
        int w, h;
    };
    // A zero width or height, and the 24-bit format, draw nothing from the 0xFF data.
    for (const Case& c : {Case{Format32(), 0, 3}, Case{Format32(), 3, 0}, Case{f24, 2, 2}}) {
        FrameBitmap frame(4, 4);
        PixelConverter(c.format).DrawPixelBlock(frame, data.data(), 0, 0, c.w, c.h);
        EXPECT_TRUE(test::OnlyAreaHas(frame, 0, 0, 4, 4, 0));
    }
}

TEST(PixelConverterTest, FollowsTheFormatInForce) {
    // A default-built converter uses the 8-bit format until SetFormat.
    PixelConverter converter;
    EXPECT_EQ(converter.Format(), PixelFormat::EightBit());
    EXPECT_EQ(converter.BytesPerPixel(), 1);
    converter.SetFormat(Format32());
    EXPECT_EQ(converter.BytesPerPixel(), 4);
    const std::uint8_t bytes[4] = {0x10, 0x20, 0x30, 0};
    EXPECT_EQ(converter.PixelToColor(converter.ReadPixel(bytes)), 0x00102030u);
    converter.SetFormat(Format16());
    EXPECT_EQ(converter.BytesPerPixel(), 2);
}

TEST(PixelFormatTest, WireRecordRoundTripsWithBigEndianMaxima) {
    // The three maxima are two-byte big-endian fields; the last three bytes are padding.
    const std::uint8_t wire[16] = {32,   24,   1,  1, 0x01, 0x02, 0x00, 0xFF,
                                   0x03, 0xFF, 16, 8, 0,    9,    9,    9};
    WireCursor fields(wire, sizeof wire);
    const PixelFormat f = PixelFormat::FromWire(fields);
    EXPECT_EQ(f.bitsPerPixel, 32);
    EXPECT_EQ(f.depth, 24);
    EXPECT_EQ(f.bigEndian, 1);
    EXPECT_EQ(f.trueColour, 1);
    EXPECT_EQ(f.redMax, 0x0102);
    EXPECT_EQ(f.greenMax, 0x00FF);
    EXPECT_EQ(f.blueMax, 0x03FF);
    EXPECT_EQ(f.redShift, 16);
    EXPECT_EQ(f.greenShift, 8);
    EXPECT_EQ(f.blueShift, 0);
    std::uint8_t out[16];
    f.ToWire(out);
    // Padding is written back as zeros, not as the 9s read in.
    const std::uint8_t expected[16] = {32,   24,   1,  1, 0x01, 0x02, 0x00, 0xFF,
                                       0x03, 0xFF, 16, 8, 0,    0,    0,    0};
    EXPECT_TRUE(std::equal(out, out + 16, expected));
}

TEST(PixelFormatTest, EightBitFormat) {
    std::uint8_t out[16];
    PixelFormat::EightBit().ToWire(out);
    const std::uint8_t expected[16] = {8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0};
    EXPECT_TRUE(std::equal(out, out + 16, expected));
    EXPECT_EQ(PixelFormat::EightBit().BytesPerPixel(), 1);
}

} // namespace
} // namespace corvex::viewer
