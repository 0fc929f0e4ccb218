// Tight rectangles made by an independent encoder model, decoded by the control's message
// reader and compared pixel by pixel with the picture the model says they show.

#include "ReaderRig.h"
#include "models/ColourModel.h"
#include "models/TightModel.h"
#include "models/ZrleModel.h"
#include "rfb/ServerBytes.h"
#include "viewer/FrameBitmap.h"
#include "wire/ByteWriter.h"
#include "wire/TestPixelFormats.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using colour_model::ModelFrame;
using colour_model::SamePicture;
using support::Bytes;
using support::PutBytes;
using support::RectHeader;
using support::UpdateHeader;
using tight_model::Filter;
using zrle_model::MakePicture;
using zrle_model::Picture;
using zrle_model::ShownColour;
using TightEncoder = tight_model::Encoder;

// The encoding number written into every rectangle header of these tests.
constexpr std::uint32_t TightEncoding = 7;
// Some cases place rectangles so they run past this 200 x 150 frame, for example a fill at (190,
// 140) of 4000 x 300.
constexpr int TightFrameW = 200;
constexpr int TightFrameH = 150;

// 32 bits of depth 32: whole four-byte pixels, not three.
PixelFormat Format32Deep() {
    return TrueColour(32, 32, 255, 255, 255, 16, 8, 0);
}

// Builds the expected picture for non-fill rectangles by storing the colour each value should show
// in the given format, offset by (x0, y0).
void PaintPicture(ModelFrame& model, const PixelFormat& format, const Picture& pic, int x0,
                  int y0) {
    for (int y = 0; y < pic.h; ++y) {
        for (int x = 0; x < pic.w; ++x) {
            model.Set(x0 + x, y0 + y, ShownColour(format, pic.At(x, y)));
        }
    }
}

// A picture whose values change smoothly, as JPEG keeps them well.
Picture SmoothPicture(const PixelFormat& format, int w, int h) {
    // Red ramps with x, green with y and blue with x + y, each from 0 up to its channel's maximum.
    // std::max keeps a one-pixel width or height from dividing by zero. For a 60 x 50 picture,
    // (59, 0) has full red, no green, and blue of 59 x blueMax / 108.
    Picture pic{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::array<std::uint32_t, 3> c{
                static_cast<std::uint32_t>(x * format.redMax / std::max(1, w - 1)),
                static_cast<std::uint32_t>(y * format.greenMax / std::max(1, h - 1)),
                static_cast<std::uint32_t>((x + y) * format.blueMax / std::max(1, w + h - 2))};
            pic.values[static_cast<std::size_t>(y) * w + x] = tight_model::FromChannels(format, c);
        }
    }
    return pic;
}

// The peak signal-to-noise ratio of the frame's w x h area at (x0, y0) against the model's.
double Psnr(const FrameBitmap& frame, const ModelFrame& model, int x0, int y0, int w, int h) {
    // Compares the low three bytes of each 32-bit value, one channel per byte, over 3 x w x h
    // samples. An exact match has no defined ratio and scores 99.
    double squares = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t a = frame.GetPixel(x, y);
            const std::uint32_t b = model.At(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const double d = static_cast<double>((a >> shift) & 255u) -
                                 static_cast<double>((b >> shift) & 255u);
                squares += d * d;
            }
        }
    }
    const double mse = squares / (3.0 * w * h);
    // A mean squared error of 65.025 gives 10 x log10(65025 / 65.025) = 30 dB, the bound the JPEG
    // checks use.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Which Tight rectangle EncodeRect asks the encoder for.
enum class Kind { Fill, Copy, CopyNamed, Palette, Gradient };

struct RectCase {
    const char* name;
    PixelFormat format;
    Kind kind;
    int x, y, w, h;
    int colours; // of the picture; 0: every pixel its own value
};

void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.name;
}

// Gradient leaves the switch and reaches the final return, so every Kind returns a rectangle.
// stream picks which of the four deflate streams the basic forms use.
Bytes EncodeRect(TightEncoder& encoder, const Picture& pic, Kind kind, int stream = 0) {
    switch (kind) {
    case Kind::Fill:
        return encoder.Fill(pic.values.front());
    case Kind::Copy:
        return encoder.Basic(pic, Filter::Copy, stream);
    case Kind::CopyNamed:
        return encoder.Basic(pic, Filter::CopyNamed, stream);
    case Kind::Palette:
        return encoder.Basic(pic, Filter::Palette, stream);
    case Kind::Gradient:
        break;
    }
    return encoder.Basic(pic, Filter::Gradient, stream);
}

// Tight sends data shorter than 12 bytes without deflating it. Three-byte pixels make a 3 x 1 copy
// 9 bytes, sent raw, and a 2 x 2 copy 12 bytes, deflated. A two-colour palette packs a 5-wide row
// into one byte, so 5 x 2 is 2 bytes raw, while 13 x 21 is 2 x 21 = 42 bytes deflated.
const RectCase RectCases[] = {
    {"Fill32", Format32(), Kind::Fill, 10, 20, 30, 40, 1},
    {"Fill16", Format16(), Kind::Fill, 10, 20, 30, 40, 1},
    {"Fill8", PixelFormat::EightBit(), Kind::Fill, 10, 20, 30, 40, 1},
    {"FillPastTheFrame", Format32(), Kind::Fill, 190, 140, 4000, 300, 1},
    {"CopyOfThreePixelsSentAsTheyAre", Format32(), Kind::Copy, 3, 4, 3, 1, 0},
    {"CopyOfTwelveBytesDeflated", Format32(), Kind::Copy, 3, 4, 2, 2, 0},
    {"Copy32", Format32(), Kind::Copy, 5, 6, 70, 50, 0},
    {"Copy32Deep", Format32Deep(), Kind::Copy, 5, 6, 70, 50, 0},
    {"Copy16", Format16(), Kind::Copy, 5, 6, 70, 50, 0},
    {"Copy8", PixelFormat::EightBit(), Kind::Copy, 5, 6, 70, 50, 0},
    {"CopyWithItsFilterNamed", Format32(), Kind::CopyNamed, 5, 6, 33, 17, 0},
    {"CopyPastTheFrame", Format32(), Kind::Copy, 180, 140, 40, 30, 0},
    {"TwoColoursOfOneBitSentAsTheyAre", Format32(), Kind::Palette, 1, 2, 5, 2, 2},
    {"TwoColoursOfOneBitDeflated", Format32(), Kind::Palette, 1, 2, 13, 21, 2},
    {"TwoColoursOfOneBitPastTheFrame", Format32(), Kind::Palette, 190, 2, 19, 21, 2},
    {"FiveColours", Format32(), Kind::Palette, 1, 2, 40, 30, 5},
    {"AllOf256Colours", Format32(), Kind::Palette, 0, 0, 64, 64, 256},
    {"PaletteIn16Bits", Format16(), Kind::Palette, 1, 2, 40, 30, 7},
    {"PaletteIn8Bits", PixelFormat::EightBit(), Kind::Palette, 1, 2, 40, 30, 3},
    {"PaletteInDeep32Bits", Format32Deep(), Kind::Palette, 1, 2, 40, 30, 9},
    {"Gradient32", Format32(), Kind::Gradient, 7, 8, 60, 45, 0},
    {"Gradient32Deep", Format32Deep(), Kind::Gradient, 7, 8, 60, 45, 0},
    {"Gradient16", Format16(), Kind::Gradient, 7, 8, 60, 45, 0},
    {"GradientSentAsTheyAre", Format32(), Kind::Gradient, 7, 8, 3, 1, 0},
    {"GradientPastTheFrame", Format32(), Kind::Gradient, 170, 130, 60, 45, 0},
};

class TightRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(TightRectTest, DecodesToTheModelsPicture) {
    const RectCase& c = GetParam();
    TightEncoder encoder(c.format);
    const Picture pic = MakePicture(c.format, c.w, c.h, c.colours, 4, 99);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(c.x, c.y, c.w, c.h, TightEncoding));
    PutBytes(stream, EncodeRect(encoder, pic, c.kind));
    ModelFrame model(TightFrameW, TightFrameH);
    // A fill's model is one colour over the whole rectangle rather than a painted picture.
    if (c.kind == Kind::Fill) {
        model.Fill(c.x, c.y, c.x + c.w, c.y + c.h, ShownColour(c.format, pic.values.front()));
    } else {
        PaintPicture(model, c.format, pic, c.x, c.y);
    }
    // The same update is read one byte at a time and then all at once; both must leave the model's
    // picture.
    for (const std::size_t piece : {std::size_t{1}, stream.size()}) {
        ReaderRig rig(c.format, TightFrameW, TightFrameH);
        ASSERT_TRUE(rig.Feed(stream, piece)) << rig.broken.front();
        EXPECT_EQ(rig.reader.UpdatesCompleted(), 1u);
        EXPECT_TRUE(SamePicture(rig.frame, model)) << "in pieces of " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(Rects, TightRectTest, ::testing::ValuesIn(RectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Deflated lengths of one, two and three bytes.
TEST(TightLengthTest, CompactLengthsOfEveryForm) {
    TightEncoder encoder(Format32());
    Bytes stream = UpdateHeader(3);
    ModelFrame model(TightFrameW, TightFrameH);
    std::vector<std::size_t> forms;
    // Noise pictures of 4 x 4, 20 x 20 and 128 x 64, laid side by side at x 0, 4 and 24, so their
    // deflated lengths fall in the one-, two- and three-byte forms.
    const int sizes[][2] = {{4, 4}, {20, 20}, {128, 64}};
    int x = 0;
    for (const auto& [w, h] : sizes) {
        const Picture pic = MakePicture(Format32(), w, h, 0, 1, 5);
        const Bytes rect = encoder.Basic(pic, Filter::Copy);
        // rect[0] is the control byte. A length byte with its top bit set is followed by another,
        // so the first byte below 0x80 marks the end of the length.
        forms.push_back(rect[1] < 0x80 ? 1 : rect[2] < 0x80 ? 2 : 3);
        PutBytes(stream, RectHeader(x, 0, w, h, TightEncoding));
        PutBytes(stream, rect);
        PaintPicture(model, Format32(), pic, x, 0);
        x += w;
    }
    ASSERT_EQ(forms, (std::vector<std::size_t>{1, 2, 3}));
    ReaderRig rig(Format32(), TightFrameW, TightFrameH);
    ASSERT_TRUE(rig.Feed(stream, 1000)) << rig.broken.front();
    EXPECT_TRUE(SamePicture(rig.frame, model));
}

// Rectangles of every kind on all four streams, over two updates; the streams are reset by
// the control bytes of a fill, a JPEG and a basic rectangle.
struct TightSession {
    Bytes bytes;
    ModelFrame model{TightFrameW, TightFrameH};
    // JPEG areas, compared by PSNR rather than pixel by pixel.
    std::vector<std::array<int, 4>> jpegAreas;
};

// Builds two updates of six and four rectangles. Each rectangle is painted into the model in the
// order it is sent, so where the scaled pictures overlap, the later one stays on top as in the
// frame.
TightSession EveryKindOnEveryStream(const PixelFormat& format, int scale = 1) {
    TightSession s;
    // 8-bit pixels have no gradient and no JPEG.
    const bool eightBit = format.bitsPerPixel == 8;
    const Filter gradient = eightBit ? Filter::Copy : Filter::Gradient;
    TightEncoder encoder(format);
    // Writes a rectangle header and body, then paints the same picture into the model at the same
    // place.
    const auto put = [&](int x, int y, const Picture& pic, const Bytes& rect) {
        PutBytes(s.bytes, RectHeader(x, y, pic.w, pic.h, TightEncoding));
        PutBytes(s.bytes, rect);
        PaintPicture(s.model, format, pic, x, y);
    };
    PutBytes(s.bytes, UpdateHeader(6));
    const Picture noise = MakePicture(format, 9 * scale, 7 * scale, 0, 3, 11);
    const Picture two = MakePicture(format, 11 * scale, 5 * scale, 2, 3, 12);
    const Picture some = MakePicture(format, 8 * scale, 6 * scale, 6, 2, 13);
    put(0, 0, noise, encoder.Basic(noise, Filter::Copy, 0));
    put(20, 0, two, encoder.Basic(two, Filter::Palette, 1));
    put(40, 0, some, encoder.Basic(some, Filter::Palette, 2));
    put(60, 0, noise, encoder.Basic(noise, gradient, 3));
    const Picture solid{3, 3, std::vector<std::uint32_t>(9, noise.values[0])};
    // Control bit 0b0010 restarts stream 1, so the palette rectangle at (0, 30) that follows is
    // deflated on a fresh stream 1.
    put(80, 0, solid, encoder.Fill(solid.values[0], 0b0010));
    put(0, 30, two, encoder.Basic(two, Filter::Palette, 1));
    PutBytes(s.bytes, UpdateHeader(4));
    // Bit 0b0001 restarts stream 0 for this very rectangle.
    put(0, 60, noise, encoder.Basic(noise, Filter::CopyNamed, 0, 0b0001));
    put(20, 60, some, encoder.Basic(some, Filter::Palette, 2));
    if (!eightBit) {
        const Picture smooth = SmoothPicture(format, 16, 16);
        // Bit 0b1000 restarts stream 3 before the gradient rectangle at (60, 60) uses it again.
        put(40, 60, smooth, encoder.Jpeg(smooth, 95, 0b1000));
        s.jpegAreas.push_back({40, 60, 16, 16});
    } else {
        put(40, 60, solid, encoder.Fill(solid.values[0], 0b1000));
    }
    put(60, 60, noise, encoder.Basic(noise, gradient, 3));
    return s;
}

void ExpectSessionPicture(const ReaderRig& rig, const TightSession& s) {
    // Works on a copy of the model: each JPEG area must first score at least 30 dB against the
    // original model. That area in the copy is then replaced with the frame's own pixels, so the
    // exact comparison judges only the lossless rectangles.
    ModelFrame model = s.model;
    for (const auto& [x, y, w, h] : s.jpegAreas) {
        EXPECT_GE(Psnr(rig.frame, s.model, x, y, w, h), 30.0);
        for (int py = y; py < y + h; ++py) {
            for (int px = x; px < x + w; ++px) {
                model.Set(px, py, rig.frame.GetPixel(px, py));
            }
        }
    }
    EXPECT_TRUE(SamePicture(rig.frame, model));
}

TEST(TightStreamTest, SplitAtEveryByteGivesTheSamePicture) {
    const TightSession s = EveryKindOnEveryStream(Format32());
    // Every split point, including an empty first or second half. Each half is fed as a single
    // piece because the piece size exceeds its length.
    for (std::size_t cut = 0; cut <= s.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        ReaderRig rig(Format32(), TightFrameW, TightFrameH);
        const Bytes first(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        const Bytes rest(s.bytes.begin() + static_cast<std::ptrdiff_t>(cut), s.bytes.end());
        ASSERT_TRUE(rig.Feed(first, first.size() + 1) && rig.Feed(rest, rest.size() + 1))
            << rig.broken.front();
        ASSERT_EQ(rig.reader.UpdatesCompleted(), 2u);
        ExpectSessionPicture(rig, s);
    }
}

TEST(TightStreamTest, ByteByByteInEveryFormat) {
    for (const PixelFormat& format :
         {Format32(), Format32Deep(), Format16(), PixelFormat::EightBit()}) {
        SCOPED_TRACE(int{format.depth});
        // Scale 3 makes the pictures large enough to be deflated rather than sent raw, and makes
        // neighbouring rectangles overlap.
        const TightSession s = EveryKindOnEveryStream(format, 3);
        ReaderRig rig(format, TightFrameW, TightFrameH);
        ASSERT_TRUE(rig.Feed(s.bytes, 1)) << rig.broken.front();
        EXPECT_EQ(rig.reader.UpdatesCompleted(), 2u);
        ExpectSessionPicture(rig, s);
    }
}

// Each stream keeps its dictionary: the second copy of a picture deflates to a reference to
// the first, which only the stream that carried the first can follow.
TEST(TightStreamTest, EachStreamKeepsItsOwnHistory) {
    TightEncoder encoder(Format32());
    const Picture a = MakePicture(Format32(), 30, 20, 0, 1, 21);
    const Picture b = MakePicture(Format32(), 30, 20, 0, 1, 22);
    const Bytes firstA = encoder.Basic(a, Filter::Copy, 2);
    const Bytes firstB = encoder.Basic(b, Filter::Copy, 3);
    const Bytes againA = encoder.Basic(a, Filter::Copy, 2);
    // The second copy on stream 2 must deflate to under a quarter of the first. Otherwise the test
    // would not show that the reader keeps stream 2's history across the stream-3 rectangle in
    // between.
    ASSERT_LT(againA.size() * 4, firstA.size()) << "the model should refer back";
    Bytes stream = UpdateHeader(3);
    for (const Bytes* rect : {&firstA, &firstB, &againA}) {
        // firstA goes at x 0, firstB at x 40 and againA at x 80, matching the model painted below.
        PutBytes(stream, RectHeader(rect == &firstB   ? 40
                                    : rect == &againA ? 80
                                                      : 0,
                                    0, 30, 20, TightEncoding));
        PutBytes(stream, *rect);
    }
    ModelFrame model(TightFrameW, TightFrameH);
    PaintPicture(model, Format32(), a, 0, 0);
    PaintPicture(model, Format32(), b, 40, 0);
    PaintPicture(model, Format32(), a, 80, 0);
    ReaderRig rig(Format32(), TightFrameW, TightFrameH);
    ASSERT_TRUE(rig.Feed(stream, 7)) << rig.broken.front();
    EXPECT_TRUE(SamePicture(rig.frame, model));
}

// A stream the server starts afresh without setting its bit, or whose bit is set while the
// server goes on with it, no longer inflates.
TEST(TightStreamTest, ResetBitsDecideWhereAStreamStartsAfresh) {
    // serverResets says whether the encoder restarts stream 2 between the two rectangles; bits are
    // ORed into the second rectangle's control byte, whose low four bits ask the reader to restart
    // streams.
    struct Case {
        const char* name;
        bool serverResets;
        std::uint8_t bits;
    };
    for (const Case& c :
         {Case{"reset, bit set", true, 0b0100}, Case{"reset, no bit", true, 0},
          Case{"no reset, bit set", false, 0b0100}, Case{"other stream's bit", true, 0b1011}}) {
        SCOPED_TRACE(c.name);
        TightEncoder encoder(Format32());
        const Picture pic = MakePicture(Format32(), 30, 20, 4, 3, 31);
        Bytes stream = UpdateHeader(2);
        PutBytes(stream, RectHeader(0, 0, 30, 20, TightEncoding));
        PutBytes(stream, encoder.Basic(pic, Filter::Copy, 2));
        encoder.Reset(c.serverResets ? 0b0100 : 0);
        Bytes second = encoder.Basic(pic, Filter::Copy, 2);
        // 0b0100 is stream 2's reset bit. 0b1011 sets the bits of streams 0, 1 and 3 but not
        // stream 2.
        second[0] |= c.bits;
        PutBytes(stream, RectHeader(40, 0, 30, 20, TightEncoding));
        PutBytes(stream, second);
        ReaderRig rig(Format32(), TightFrameW, TightFrameH);
        const bool decoded = rig.Feed(stream, stream.size());
        // Decoding succeeds only when both agree about stream 2: true for the first case and false
        // for the other three.
        EXPECT_EQ(decoded, c.serverResets == ((c.bits & 0b0100) != 0));
        if (!decoded) {
            EXPECT_EQ(rig.broken, std::vector<std::string>{"Tight Data Corrupt!"});
        }
    }
}

// A new session's server starts all four streams anew.
TEST(TightStreamTest, ANewSessionStartsNewStreams) {
    ReaderRig rig(Format32(), TightFrameW, TightFrameH);
    ASSERT_TRUE(rig.Feed(EveryKindOnEveryStream(Format32()).bytes, 4096));
    // The second session's new encoder deflates every stream from nothing, so the reader must drop
    // the first session's stream state before reading it.
    rig.reader.Reset();
    const TightSession second = EveryKindOnEveryStream(Format32());
    ASSERT_TRUE(rig.Feed(second.bytes, 4096)) << rig.broken.front();
    ExpectSessionPicture(rig, second);
}

// JPEG shows the picture within 30 dB, in the format's own precision, clipped to the frame;
// at 8 bits per pixel too, where x11vnc sends it.
TEST(TightJpegTest, ShowsThePictureClosely) {
    // The second rectangle at (170, 120) runs past the 200 x 150 frame, so only its 30 x 30 part
    // inside is scored. (9, 9), just outside the first rectangle, must stay black.
    for (const PixelFormat& format : {Format32(), Format32Deep(), Format16()}) {
        SCOPED_TRACE(int{format.depth});
        TightEncoder encoder(format);
        const Picture pic = SmoothPicture(format, 60, 50);
        Bytes stream = UpdateHeader(2);
        PutBytes(stream, RectHeader(10, 10, 60, 50, TightEncoding));
        PutBytes(stream, encoder.Jpeg(pic, 90));
        PutBytes(stream, RectHeader(170, 120, 60, 50, TightEncoding));
        PutBytes(stream, encoder.Jpeg(pic, 90));
        ModelFrame model(TightFrameW, TightFrameH);
        PaintPicture(model, format, pic, 10, 10);
        PaintPicture(model, format, pic, 170, 120);
        ReaderRig rig(format, TightFrameW, TightFrameH);
        ASSERT_TRUE(rig.Feed(stream, 100)) << rig.broken.front();
        EXPECT_GE(Psnr(rig.frame, model, 10, 10, 60, 50), 30.0);
        EXPECT_GE(Psnr(rig.frame, model, 170, 120, 30, 30), 30.0);
        EXPECT_EQ(rig.frame.GetPixel(9, 9), 0u);
    }
}

TEST(TightJpegTest, ShowsEightBitColours) {
    const PixelFormat format = PixelFormat::EightBit();
    TightEncoder encoder(format);
    // A two-colour picture, so most of it is flat and JPEG can bring its colours back within the
    // 30 dB bound below.
    const Picture pic = MakePicture(format, 32, 16, 2, 64, 41);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(10, 10, 32, 16, TightEncoding));
    PutBytes(stream, encoder.Jpeg(pic, 100));
    ModelFrame model(TightFrameW, TightFrameH);
    PaintPicture(model, format, pic, 10, 10);
    ReaderRig rig(format, TightFrameW, TightFrameH);
    ASSERT_TRUE(rig.Feed(stream, stream.size())) << rig.broken.front();
    // Cut to 3-3-2, each colour comes back as it was where the picture is flat.
    EXPECT_GE(Psnr(rig.frame, model, 10, 10, 32, 16), 30.0);
}

} // namespace
} // namespace corvex::viewer::test
