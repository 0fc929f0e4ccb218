// Hostile Tight data: every kind of fault ends the session with a status line, and nothing is
// written outside the frame (the sanitizers watch the rest).

#include "models/TightModel.h"
#include "models/ZrleModel.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using tight_model::CompactLength;
using tight_model::Filter;
using TightEncoder = tight_model::Encoder;

constexpr std::uint32_t TightRectEncoding = 7;

struct TightHostileCase {
    const char* name;
    PixelFormat format;
    int w, h; // the rectangle at (0, 0) of a 64 x 64 frame
    Bytes data;
    const char* line;
};

void PrintTo(const TightHostileCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        PutBytes(out, part);
    }
    return out;
}

zrle_model::Picture Noise(int w, int h) {
    return zrle_model::MakePicture(Format32(), w, h, 0, 1, 3);
}

// Rows of a w x h copy rectangle, deflated on a fresh stream 0, behind the control byte.
Bytes DeflatedCopy(int w, int h, std::size_t rowBytes) {
    TightEncoder encoder(Format32());
    return encoder.Basic(Noise(w, h), Filter::Copy, 0, 0, Bytes(rowBytes, 7));
}

Bytes Jpeg(int w, int h) {
    return TightEncoder(Format32()).JpegImage(Noise(w, h), 80);
}

Bytes JpegWithLength(const Bytes& image) {
    return Joined({{0x90}, CompactLength(image.size()), image});
}

// A valid image with its entropy-coded data replaced by bytes that do not decode.
Bytes DamagedJpeg() {
    Bytes image = Jpeg(16, 16);
    image[image.size() - 40] = 0xFF;
    image[image.size() - 39] = 0xD9; // an end of image marker amid the data
    return image;
}

const TightHostileCase TightHostileCases[] = {
    {"UnknownMethod", Format32(), 4, 4, {0xA0, 1, 2, 3}, "Tight Compression Control Unknown!"},
    {"UnknownMethodOfAllBits", Format32(), 4, 4, {0xFF}, "Tight Compression Control Unknown!"},
    {"UnknownFilter", Format32(), 4, 4, {0x40, 3}, "Tight Filter Unknown!"},
    {"GradientIn8Bits", PixelFormat::EightBit(), 4, 4, {0x40, 2}, "Tight Filter Unknown!"},
    {"PaletteOfOneColour", Format32(), 4, 4, {0x40, 1, 0, 1, 2, 3}, "Tight Palette Size Invalid!"},
    {"PaletteIndexBeyondPlainRows",
     Format32(),
     4,
     2,
     {0x40, 1, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 1, 2, 3, 0, 1, 2, 1},
     "Tight Palette Index Out Of Range!"},
    {"PaletteIndexBeyondDeflatedRows", Format32(), 8, 8,
     Joined({{0x40, 1, 2, 1, 1, 1, 2, 2, 2, 3, 3, 3},
             [] {
                 Deflater zlib;
                 const Bytes z = zlib.Deflate(Bytes(64, 3));
                 return Joined({CompactLength(z.size()), z});
             }()}),
     "Tight Palette Index Out Of Range!"},
    {"TooWideForBasicCompression", Format32(), 2049, 1, {0x00}, "Tight Rectangle Too Wide!"},
    {"DeflatedLengthBeyondTheRows",
     Format32(),
     2,
     2,
     {0x00, 0x81, 0x01},
     "Tight Length Too Large!"},
    {"LargestCompactLength",
     Format32(),
     64,
     64,
     {0x00, 0xFF, 0xFF, 0xFF},
     "Tight Length Too Large!"},
    {"JpegLengthBeyondTheRectangle",
     Format32(),
     1,
     1,
     {0x90, 0xFF, 0xFF, 0x7F},
     "Tight Length Too Large!"},
    {"NotZlib", Format32(), 4, 4, Joined({{0x00, 20}, Bytes(20, 0xFF)}), "Tight Data Corrupt!"},
    {"InflatesTooShort", Format32(), 4, 4, DeflatedCopy(4, 4, 47), "Tight Data Too Short!"},
    {"InflatesTooLong", Format32(), 4, 4, DeflatedCopy(4, 4, 49), "Tight Data Too Long!"},
    {"JpegOfAnotherSize", Format32(), 16, 8, JpegWithLength(Jpeg(16, 16)),
     "Tight JPEG Size Mismatch!"},
    {"JpegNotAnImage", Format32(), 16, 16, JpegWithLength(Bytes(40, 0x55)),
     "Tight JPEG Data Corrupt!"},
    {"JpegCutShort", Format32(), 16, 16, JpegWithLength([] {
         Bytes image = Jpeg(16, 16);
         image.resize(300);
         return image;
     }()),
     "Tight JPEG Data Corrupt!"},
    {"JpegEndingEarly", Format32(), 16, 16, JpegWithLength(DamagedJpeg()),
     "Tight JPEG Data Corrupt!"},
};

class TightHostileTest : public ::testing::TestWithParam<TightHostileCase> {};

TEST_P(TightHostileTest, EndsTheSession) {
    const TightHostileCase& c = GetParam();
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 64, c.format));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, c.w, c.h, TightRectEncoding));
    PutBytes(stream, c.data);
    PutBytes(stream, UpdateHeader(0)); // never read
    s.Deliver(stream);
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.Events(), (std::vector<std::string>{std::string("status:") + c.line, "close"}));
    EXPECT_EQ(s.viewer.UpdatesCompleted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, TightHostileTest, ::testing::ValuesIn(TightHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest deflated data a rectangle may carry streams through the window as it arrives:
// the receive buffer neither grows nor holds it; when it ends before the rows do, the session
// ends.
TEST(TightHostileTest, LongDeflatedDataStreamsThroughABufferThatDoesNotGrow) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
    Bytes noise(4u << 20);
    std::uint32_t state = 12345;
    for (std::uint8_t& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    Deflater zlib;
    Bytes compressed = zlib.Deflate(noise);
    compressed.resize((1u << 22) - 1);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 2048, 65535, TightRectEncoding));
    PutBytes(stream, {0x00, 0xFF, 0xFF, 0xFF});
    const auto half = compressed.begin() + static_cast<std::ptrdiff_t>(compressed.size() / 2);
    PutBytes(stream, Bytes(compressed.begin(), half));
    ASSERT_TRUE(s.Deliver(stream));
    ASSERT_FALSE(s.Closed()) << ::testing::PrintToString(s.Events());
    EXPECT_EQ(s.viewer.RecvBuffer().Capacity(), ReceiveBuffer::InitialCapacity);
    EXPECT_LT(s.viewer.RecvBuffer().RecvCount(), 256u * 1024u);
    // The first row's first pixel: red, green, blue.
    EXPECT_EQ(
        s.viewer.Frame()->GetPixel(0, 0),
        (std::uint32_t{noise[0]} | std::uint32_t{noise[1]} << 8 | std::uint32_t{noise[2]} << 16));
    s.Deliver(Bytes(half, compressed.end()));
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.Events(), (std::vector<std::string>{"status:Tight Data Too Short!", "close"}));
}

} // namespace
} // namespace corvex::viewer::test
