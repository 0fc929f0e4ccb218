// Raw, RRE, CoRRE and Hextile rectangles in server formats whose channel maxima are not 255,
// decoded by the real decoders and compared pixel by pixel with a picture painted from the
// colour rules and the encoding rules alone.

#include "models/ColourModel.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/DecoderSet.h"
#include "viewer/decoders/RectDecoder.h"
#include "wire/TestPixelFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace corvex::viewer {
namespace {

using test::TrueColour;
using test::colour_model::BlockColour;
using test::colour_model::ModelFrame;
using test::colour_model::SamePicture;
using test::colour_model::SolidColour;
using Bytes = std::vector<std::uint8_t>;

struct ServerFormat {
    const char* name;
    PixelFormat format;
};

PixelFormat WithBigEndianFlag(PixelFormat f) {
    f.bigEndian = 1;
    return f;
}

void PrintTo(const ServerFormat& format, std::ostream* os) {
    *os << format.name;
}

const ServerFormat Formats[] = {
    {"Rgb101010In32", TrueColour(32, 30, 1023, 1023, 1023, 20, 10, 0)},
    {"Rgb565In32", TrueColour(32, 16, 31, 63, 31, 11, 5, 0)},
    {"Rgb565In16BigEndianFlag", WithBigEndianFlag(TrueColour(16, 16, 31, 63, 31, 11, 5, 0))},
    {"Rgb565In16", TrueColour(16, 16, 31, 63, 31, 11, 5, 0)},
};

// Pixel bytes and positions from a fixed xorshift sequence: every bit pattern shows up, so
// the values differ between scaled and unscaled channels and between the two byte orders.
class ByteSource {
public:
    std::uint8_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<std::uint8_t>(state_ >> 24);
    }
    Bytes Take(std::size_t n) {
        Bytes out(n);
        std::generate(out.begin(), out.end(), [this] { return Next(); });
        return out;
    }
    // 0 .. n - 1.
    int Below(int n) {
        const int high = Next();
        return (high << 8 | Next()) % n;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

void AppendBytes(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A big-endian field of `size` bytes.
void AppendField(Bytes& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

constexpr int FrameWidth = 120;
constexpr int FrameHeight = 80;

// One rectangle as the server sends it, and the picture it must leave on a black frame.
struct Example {
    RectHeader rect;
    Bytes payload;
    ModelFrame expected{FrameWidth, FrameHeight};
};

// Every pixel of the rectangle, row by row from the top, converted as a block.
Example RawExample(const PixelFormat& format, ByteSource& source) {
    const int bpp = format.BytesPerPixel();
    Example ex{{7, 5, 37, 23, EncodingRaw}, {}};
    ex.payload = source.Take(static_cast<std::size_t>(ex.rect.w) * ex.rect.h * bpp);
    const std::uint8_t* pixel = ex.payload.data();
    for (int y = 0; y < ex.rect.h; ++y) {
        for (int x = 0; x < ex.rect.w; ++x, pixel += bpp) {
            ex.expected.Set(ex.rect.x + x, ex.rect.y + y, BlockColour(format, pixel));
        }
    }
    return ex;
}

// A background and overlapping sub-rectangles inside the rectangle, later ones on top; every
// colour is a solid one. RRE places them with 16-bit fields, CoRRE with 8-bit ones.
Example RreExample(const PixelFormat& format, ByteSource& source, std::uint32_t encoding) {
    const int bpp = format.BytesPerPixel();
    const int fieldSize = encoding == EncodingRRE ? 2 : 1;
    const int subrects = 9;
    Example ex{{5, 4, 60, 40, encoding}, {}};
    const RectHeader& r = ex.rect;
    AppendField(ex.payload, subrects, 4);
    const Bytes background = source.Take(bpp);
    AppendBytes(ex.payload, background);
    ex.expected.Fill(r.x, r.y, r.x + r.w, r.y + r.h, SolidColour(format, background.data()));
    for (int i = 0; i < subrects; ++i) {
        const Bytes pixel = source.Take(bpp);
        const int x = source.Below(r.w);
        const int y = source.Below(r.h);
        const int w = 1 + source.Below(r.w - x);
        const int h = 1 + source.Below(r.h - y);
        AppendBytes(ex.payload, pixel);
        for (const int field : {x, y, w, h}) {
            AppendField(ex.payload, field, fieldSize);
        }
        ex.expected.Fill(r.x + x, r.y + y, r.x + x + w, r.y + y + h,
                         SolidColour(format, pixel.data()));
    }
    return ex;
}

// Subencoding mask bits.
constexpr std::uint8_t RawTile = 1;
constexpr std::uint8_t BackgroundSpecified = 2;
constexpr std::uint8_t ForegroundSpecified = 4;
constexpr std::uint8_t SubrectsFollow = 8;
constexpr std::uint8_t SubrectsColoured = 16;

// 8 x 5 tiles, the last column 4 wide and the last row 12 high. The tiles take every mask in
// turn, then masks that lean on the colours earlier tiles left: the foreground of a coloured
// sub-rectangle, the persisting background.
const std::uint8_t TileMasks[40] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                    28, 29, 30, 31, 24, 8,  0,  16, 8,  2,  12, 9};

// Tiles in row order: a raw tile is converted as a block; any other tile is filled with the
// background (new or persisting), and its sub-rectangles with the foreground, which every
// coloured sub-rectangle replaces. Colours persist from tile to tile and start black.
// Sub-rectangles are placed relative to the tile and only clipped to the frame.
Example HextileExample(const PixelFormat& format, ByteSource& source) {
    const int bpp = format.BytesPerPixel();
    Example ex{{3, 2, 7 * 16 + 4, 4 * 16 + 12, EncodingHextile}, {}};
    const RectHeader& r = ex.rect;
    std::uint32_t background = 0;
    std::uint32_t foreground = 0;
    const auto solid = [&](std::uint32_t& colour) {
        const Bytes pixel = source.Take(bpp);
        AppendBytes(ex.payload, pixel);
        colour = SolidColour(format, pixel.data());
    };
    int tile = 0;
    for (int ty = r.y; ty < r.y + r.h; ty += 16) {
        for (int tx = r.x; tx < r.x + r.w; tx += 16, ++tile) {
            const int tw = std::min(16, r.x + r.w - tx);
            const int th = std::min(16, r.y + r.h - ty);
            const std::uint8_t mask = TileMasks[tile];
            ex.payload.push_back(mask);
            if (mask & RawTile) {
                const Bytes pixels = source.Take(static_cast<std::size_t>(tw) * th * bpp);
                AppendBytes(ex.payload, pixels);
                for (int i = 0; i < tw * th; ++i) {
                    ex.expected.Set(tx + i % tw, ty + i / tw,
                                    BlockColour(format, &pixels[i * bpp]));
                }
                continue;
            }
            if (mask & BackgroundSpecified) {
                solid(background);
            }
            ex.expected.Fill(tx, ty, tx + tw, ty + th, background);
            if (mask & ForegroundSpecified) {
                solid(foreground);
            }
            if (!(mask & SubrectsFollow)) {
                continue;
            }
            const int count = tile % 5; // some tiles have none
            ex.payload.push_back(static_cast<std::uint8_t>(count));
            for (int i = 0; i < count; ++i) {
                if (mask & SubrectsColoured) {
                    solid(foreground);
                }
                const std::uint8_t position = source.Next();
                const std::uint8_t size = source.Next();
                ex.payload.push_back(position);
                ex.payload.push_back(size);
                const int x = tx + (position >> 4);
                const int y = ty + (position & 15);
                ex.expected.Fill(x, y, x + (size >> 4) + 1, y + (size & 15) + 1, foreground);
            }
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(tile), std::size(TileMasks));
    return ex;
}

struct EncodingCase {
    const char* name;
    std::function<Example(const PixelFormat&, ByteSource&)> make;
};

void PrintTo(const EncodingCase& encoding, std::ostream* os) {
    *os << encoding.name;
}

const EncodingCase Encodings[] = {
    {"Raw", RawExample},
    {"RRE", [](const PixelFormat& f, ByteSource& s) { return RreExample(f, s, EncodingRRE); }},
    {"CoRRE", [](const PixelFormat& f, ByteSource& s) { return RreExample(f, s, EncodingCoRRE); }},
    {"Hextile", HextileExample},
};

// Decodes one rectangle whose payload is buffered whole, with the next message's first byte
// behind it. Returns the bytes the decoder took, or nothing when it did not finish.
std::optional<std::size_t> DecodeRect(FrameBitmap& frame, const PixelConverter& pixels,
                                      const RectHeader& rect, const Bytes& payload) {
    ReceiveBuffer in;
    Bytes buffered = payload;
    buffered.push_back(0xA5);
    std::copy(buffered.begin(), buffered.end(), in.PrepareWrite(buffered.size()));
    in.Commit(buffered.size());
    const std::function<void(const std::string&)> ignoreStatus = [](const std::string&) {};
    DecodeContext ctx{in, frame, pixels, ignoreStatus};
    DecoderSet decoders;
    RectDecoder* decoder = decoders.For(rect.encoding);
    decoder->Begin(rect);
    if (decoder->DecodeBuffered(ctx) != RectDone) {
        return std::nullopt;
    }
    return buffered.size() - in.RecvCount();
}

class ColourModelDecoderTest
    : public ::testing::TestWithParam<std::tuple<ServerFormat, EncodingCase>> {};

TEST_P(ColourModelDecoderTest, FrameIsThePictureOfTheColourAndEncodingRules) {
    const auto& [server, encoding] = GetParam();
    ByteSource source;
    const Example ex = encoding.make(server.format, source);
    FrameBitmap frame(FrameWidth, FrameHeight);
    const PixelConverter pixels(server.format);
    ASSERT_EQ(DecodeRect(frame, pixels, ex.rect, ex.payload), ex.payload.size());
    EXPECT_TRUE(SamePicture(frame, ex.expected));
}

INSTANTIATE_TEST_SUITE_P(ScaledMaxima, ColourModelDecoderTest,
                         ::testing::Combine(::testing::ValuesIn(Formats),
                                            ::testing::ValuesIn(Encodings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace corvex::viewer
