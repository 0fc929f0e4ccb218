// The recorder's framer must find where each server message ends, without decoding pixels:
// hand-laid messages of every kind it frames, and the generator's streams, whose rectangle
// pixels the generator counts itself.

#include "streams/ServerMessageFraming.h"

#include "streams/StreamGenerator.h"
#include "wire/ByteWriter.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace corvex::bench {
namespace {

// One rectangle's header of a FramebufferUpdate that holds just it.
void UpdateOfOne(support::ByteWriter& out, int width, int height, int encoding) {
    // Message type 0 (FramebufferUpdate) and a padding byte, then a rectangle count of 1 and the
    // rectangle's position 5, 7. The tally's pixel count uses only width times height, never this
    // position.
    out.U8(0);
    out.U8(0);
    out.U16(1);
    out.U16(5);
    out.U16(7);
    out.U16(static_cast<std::uint32_t>(width));
    out.U16(static_cast<std::uint32_t>(height));
    // The encoding goes out as 32 bits, so a negative pseudo-encoding such as -223 is written as
    // its two's-complement value.
    out.U32(static_cast<std::uint32_t>(encoding));
}

// One hand-laid message. The writer lays it out for the given bytes per pixel, and the framer is
// told the same value. For an update, the tally must then hold one rectangle under rectEncoding,
// covering rectPixels.
struct Case {
    const char* name;
    int bytesPerPixel;
    void (*write)(support::ByteWriter& out, int bpp);
    const char* rectEncoding; // nullptr for a message that is not an update
    // Width times height of the one rectangle, e.g. 40 x 30 = 1200 for the CopyRect case.
    std::uint64_t rectPixels;
};

// Lets gtest show a failing case by its name rather than its raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// A 3 x 2 raw rectangle is six pixels of bpp bytes each: 24 bytes after the header at 4 bytes per
// pixel, 6 at 1.
void Raw(support::ByteWriter& out, int bpp) {
    UpdateOfOne(out, 3, 2, 0);
    for (int i = 0; i < 6; ++i)
        out.Pixel(0x123456, bpp);
}

// Only a source position of two 16-bit values follows, whatever the pixel size, yet the case
// counts all 40 x 30 = 1200 pixels.
void CopyRect(support::ByteWriter& out, int) {
    UpdateOfOne(out, 40, 30, 1);
    out.U16(1);
    out.U16(2);
}

// After the count and the background pixel come two sub-rectangles, each a pixel and four 16-bit
// fields: 4 + 4 + 2 x (4 + 8) = 32 bytes at 4 bytes per pixel.
void Rre(support::ByteWriter& out, int bpp) {
    UpdateOfOne(out, 40, 30, 2);
    out.U32(2);
    out.Pixel(1, bpp);
    for (int i = 0; i < 2; ++i) {
        out.Pixel(2, bpp);
        for (int f = 0; f < 4; ++f)
            out.U16(3);
    }
}

// As RRE, but the four fields of each sub-rectangle are single bytes: 4 + 4 + 2 x (4 + 4) = 24
// bytes at 4 bytes per pixel.
void CoRre(support::ByteWriter& out, int bpp) {
    UpdateOfOne(out, 40, 30, 4);
    out.U32(2);
    out.Pixel(1, bpp);
    for (int i = 0; i < 2; ++i) {
        out.Pixel(2, bpp);
        for (int f = 0; f < 4; ++f)
            out.U8(3);
    }
}

// 20 x 17: four tiles, three of them partial.
void Hextile(support::ByteWriter& out, int bpp) {
    // Tiles run left to right, then down. The first row holds 16 x 16 and 4 x 16, the second 16 x
    // 1 and 4 x 1, so the framer must clip tile sizes at the edges.
    UpdateOfOne(out, 20, 17, 5);
    out.U8(1); // raw, 16 x 16
    for (int i = 0; i < 16 * 16; ++i)
        out.Pixel(4, bpp);
    // Without the coloured flag, each sub-rectangle takes two bytes after the count.
    out.U8(2 | 4 | 8); // background, foreground, two sub-rectangles; 4 x 16
    out.Pixel(1, bpp);
    out.Pixel(2, bpp);
    out.U8(2);
    out.U16(0x0011);
    out.U16(0x1100);
    // There is no background flag, so the background carries over from the previous tile. Each
    // coloured sub-rectangle takes a pixel plus two bytes.
    out.U8(8 | 16); // three coloured sub-rectangles; 16 x 1
    out.U8(3);
    for (int i = 0; i < 3; ++i) {
        out.Pixel(5, bpp);
        out.U16(0);
    }
    out.U8(0); // the previous background; 4 x 1
}

void Zrle(support::ByteWriter& out, int) {
    UpdateOfOne(out, 64, 70, 16);
    // The compressed length comes first, so the framer can step over the nine bytes without
    // inflating them.
    out.U32(9);
    for (int i = 0; i < 9; ++i)
        out.U8(0x78);
}

void DesktopSize(support::ByteWriter& out, int) {
    // A pseudo-encoding with no payload after the header; the case still counts its 800 x 600 as
    // 480000 pixels.
    UpdateOfOne(out, 800, 600, -223);
}

void ColourMap(support::ByteWriter& out, int) {
    // Type 1, a padding byte, first colour 0 and two entries of three 16-bit channels each: 6 + 12
    // bytes in all.
    out.U8(1);
    out.U8(0);
    out.U16(0);
    out.U16(2);
    for (int i = 0; i < 2 * 3; ++i)
        out.U16(0xFFFF);
}

void Bell(support::ByteWriter& out, int) {
    out.U8(2);
}

void CutText(support::ByteWriter& out, int) {
    // Type 3, three padding bytes, a 32-bit length of 3, then the text itself.
    out.U8(3);
    out.U8(0);
    out.U16(0);
    out.U32(3);
    out.U8('a');
    out.U8('b');
    out.U8('c');
}

class MessageFramingTest : public ::testing::TestWithParam<Case> {};

TEST_P(MessageFramingTest, EndsWhereTheMessageEnds) {
    std::vector<std::uint8_t> bytes;
    support::ByteWriter out(bytes);
    GetParam().write(out, GetParam().bytesPerPixel);
    // The Bell appended next must stay unread, which checks that the framer stops at the message's
    // own end and not at the buffer's end.
    const std::size_t length = bytes.size();
    out.U8(2); // a Bell after it

    support::MessageTally tally;
    EXPECT_EQ(support::FrameServerMessage(bytes, GetParam().bytesPerPixel, tally), length);
    if (GetParam().rectEncoding != nullptr) {
        EXPECT_EQ(tally.updates, 1u);
        EXPECT_EQ(tally.rects[GetParam().rectEncoding], 1u);
        EXPECT_EQ(tally.TotalRectPixels(), GetParam().rectPixels);
    }
    // Every proper prefix, the empty one included, must give nullopt and leave the tally with
    // nothing counted.
    for (std::size_t cut = 0; cut < length; ++cut) {
        support::MessageTally partial;
        EXPECT_EQ(support::FrameServerMessage(std::span(bytes).first(cut), GetParam().bytesPerPixel,
                                              partial),
                  std::nullopt)
            << "cut at " << cut;
        EXPECT_EQ(partial.updates + partial.bells + partial.cutTexts + partial.colourMaps, 0u);
    }
}

// The 8-bit twins check that pixel widths come from the bytes per pixel passed in. Hextile's 340
// is 20 x 17.
const Case Cases[] = {
    {"Raw32", 4, Raw, "raw", 6},
    {"Raw8", 1, Raw, "raw", 6},
    {"CopyRect", 4, CopyRect, "copyrect", 1200},
    {"Rre32", 4, Rre, "rre", 1200},
    {"Rre8", 1, Rre, "rre", 1200},
    {"CoRre32", 4, CoRre, "corre", 1200},
    {"Hextile32", 4, Hextile, "hextile", 340},
    {"Hextile8", 1, Hextile, "hextile", 340},
    {"Zrle", 4, Zrle, "zrle", 4480},
    {"DesktopSize", 4, DesktopSize, "desktop-size", 480000},
    {"ColourMapEntries", 1, ColourMap, nullptr, 0},
    {"Bell", 4, Bell, nullptr, 0},
    {"ServerCutText", 4, CutText, nullptr, 0},
};

INSTANTIATE_TEST_SUITE_P(Messages, MessageFramingTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The header is complete, so an encoding the framer cannot size is reported by a
// std::runtime_error, not by the nullopt that means more bytes are needed.
TEST(MessageFramingTest, AnUnknownRectangleEncodingIsAnError) {
    std::vector<std::uint8_t> bytes;
    support::ByteWriter out(bytes);
    UpdateOfOne(out, 4, 4, 99); // no encoding of that number exists
    support::MessageTally tally;
    EXPECT_THROW(support::FrameServerMessage(bytes, 4, tally), std::runtime_error);
}

struct StreamCase {
    const char* encoding;
    support::StreamFormat format;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.encoding << " at " << int{c.format.bitsPerPixel} << " bits per pixel";
}

class GeneratedStreamFramingTest : public ::testing::TestWithParam<StreamCase> {};

// The whole generated stream must frame to its exact length, with a pixel total equal to the
// generator's own count. With its final byte dropped, WholeMessagesLength stops just before the
// last update, and that update then frames exactly to the stream's end.
TEST_P(GeneratedStreamFramingTest, CutsAtTheLastWholeUpdate) {
    const support::Stream stream =
        support::GenerateStream(GetParam().encoding, GetParam().format, 1000, 700, 0);
    const int bpp = stream.format.BytesPerPixel();
    support::MessageTally tally;
    ASSERT_EQ(support::WholeMessagesLength(stream.bytes, bpp, tally), stream.bytes.size());
    EXPECT_GE(tally.updates, 4u);
    EXPECT_EQ(tally.TotalRectPixels(), stream.rectPixels);

    support::MessageTally cut;
    // Dropping one byte leaves the last update incomplete, so that update, and only it, goes
    // missing from the tally.
    const std::size_t kept = support::WholeMessagesLength(
        std::span(stream.bytes).first(stream.bytes.size() - 1), bpp, cut);
    EXPECT_EQ(cut.updates, tally.updates - 1);
    support::MessageTally rest;
    EXPECT_EQ(support::FrameServerMessage(std::span(stream.bytes).subspan(kept), bpp, rest),
              stream.bytes.size() - kept);
    EXPECT_EQ(rest.updates, 1u);
}

// Five encodings in each of two formats make ten cases; ZRLE is not among them.
std::vector<StreamCase> StreamCases() {
    std::vector<StreamCase> cases;
    for (const support::StreamFormat& format :
         {support::StreamFormat::TrueColour32(), support::StreamFormat::EightBit332()}) {
        for (const char* encoding : {"raw", "copyrect", "rre", "corre", "hextile"})
            cases.push_back({encoding, format});
    }
    return cases;
}

// Each name joins the encoding and its bits per pixel, which keeps the ten names distinct.
INSTANTIATE_TEST_SUITE_P(AllEncodings, GeneratedStreamFramingTest,
                         ::testing::ValuesIn(StreamCases()), [](const auto& info) {
                             return std::string(info.param.encoding) +
                                    std::to_string(info.param.format.bitsPerPixel);
                         });

} // namespace
} // namespace corvex::bench
