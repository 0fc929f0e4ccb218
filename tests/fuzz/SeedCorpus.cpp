// Writes the seed corpus of viewer-fuzz: a few small, well-formed sessions per codec and
// pixel format. Usage: viewer-fuzz-seeds <folder>

#include "../viewer/SessionHarness.h"
#include "FuzzSetup.h"
#include "viewer/decoders/DecoderSet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvex::viewer;
using fuzz::Bytes;
using fuzz::FuzzSetup;
using fuzz::ServerFormat;
using test::PutBytes;
using test::PutU16;
using test::PutU32;
using test::PutU8;

namespace {

constexpr int Width = 37; // partial Hextile tiles on the right and at the bottom
constexpr int Height = 21;

// Writes pixels in the format in force (least significant byte first).
class Pixels {
public:
    explicit Pixels(int bytesPerPixel) : bytes_(bytesPerPixel) {}

    void Put(Bytes& out, std::uint32_t value) const {
        for (int i = 0; i < bytes_; ++i)
            PutU8(out, value >> (8 * i));
    }
    void PutMany(Bytes& out, int count) const {
        for (int i = 0; i < count; ++i)
            Put(out, 0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
    }

private:
    int bytes_;
};

Bytes RawSession(const Pixels& px) {
    Bytes out = test::UpdateHeader(2);
    PutBytes(out, test::RectHeader(0, 0, Width, Height, EncodingRaw));
    px.PutMany(out, Width * Height);
    PutBytes(out, test::RectHeader(5, 3, 4, 2, EncodingRaw));
    px.PutMany(out, 4 * 2);
    return out;
}

Bytes CopyRectSession(const Pixels& px) {
    Bytes out = test::UpdateHeader(3);
    PutBytes(out, test::RectHeader(0, 0, 8, 8, EncodingRaw));
    px.PutMany(out, 8 * 8);
    PutBytes(out, test::RectHeader(10, 4, 8, 8, EncodingCopyRect));
    PutU16(out, 0);
    PutU16(out, 0);
    PutBytes(out, test::RectHeader(2, 2, 8, 8, EncodingCopyRect)); // overlaps its source
    PutU16(out, 0);
    PutU16(out, 0);
    return out;
}

Bytes RreSession(const Pixels& px, bool compact) {
    struct Sub {
        unsigned x, y, w, h;
        std::uint32_t colour;
    };
    const std::vector<Sub> subs = {
        {1, 1, 5, 4, 0x11}, {6, 2, 10, 3, 0x2222}, {20, 9, 30, 30, 0x3F}};
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(4, 2, 30, 18, compact ? EncodingCoRRE : EncodingRRE));
    PutU32(out, static_cast<std::uint32_t>(subs.size()));
    px.Put(out, 0x0102);
    for (const Sub& s : subs) {
        px.Put(out, s.colour);
        for (const unsigned v : {s.x, s.y, s.w, s.h}) {
            if (compact)
                PutU8(out, v);
            else
                PutU16(out, v);
        }
    }
    return out;
}

// Six tiles (three of them partial), one of each kind.
Bytes HextileSession(const Pixels& px) {
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(0, 0, Width, Height, EncodingHextile));
    PutU8(out, HextileDecoder::Raw);
    px.PutMany(out, 16 * 16);
    PutU8(out, HextileDecoder::BackgroundSpecified | HextileDecoder::ForegroundSpecified |
                   HextileDecoder::AnySubrects);
    px.Put(out, 0x0F);
    px.Put(out, 0xF0);
    PutU8(out, 2);
    PutBytes(out, {0x00, 0x33, 0x44, 0xBB});
    PutU8(out, 0); // the previous background again
    PutU8(out, HextileDecoder::AnySubrects | HextileDecoder::SubrectsColoured);
    PutU8(out, 2);
    px.Put(out, 0x1234);
    PutBytes(out, {0x21, 0x32});
    px.Put(out, 0x4321);
    PutBytes(out, {0xFF, 0xFF}); // reaches past the partial tile
    PutU8(out, HextileDecoder::BackgroundSpecified);
    px.Put(out, 0x77);
    PutU8(out, HextileDecoder::BackgroundSpecified | HextileDecoder::AnySubrects);
    px.Put(out, 0x55);
    PutU8(out, 0);
    return out;
}

// The other server messages, behind every session.
Bytes OtherMessages() {
    Bytes out;
    PutU8(out, 2); // Bell
    PutBytes(out, {3, 0, 0, 0});
    PutU32(out, 7);
    test::PutText(out, "clip\nA");
    PutU8(out, 0);
    PutBytes(out, {1, 0, 0, 0, 0, 2}); // two colour map entries
    out.insert(out.end(), 12, 0xAB);
    PutBytes(out, test::UpdateHeader(0));
    return out;
}

Bytes Session(TVNCCodec codec, const Pixels& px) {
    switch (codec) {
    case vncRAW:
        return RawSession(px);
    case vncCopyRect:
        return CopyRectSession(px);
    case vncRRE:
        return RreSession(px, false);
    case vncCoRRE:
        return RreSession(px, true);
    case vncHextile:
        break;
    }
    return HextileSession(px);
}

struct Variant {
    const char* name;
    ServerFormat format;
    bool eightBit;
    bool stretch;
    int bytesPerPixel; // in the format in force
};

PixelFormat OddFormat() {
    PixelFormat f;
    f.bitsPerPixel = 16;
    f.depth = 12;
    f.bigEndian = 1;
    f.trueColour = 1;
    f.redMax = 15;
    f.greenMax = 65535;
    f.blueMax = 1;
    f.redShift = 12;
    f.greenShift = 40;
    f.blueShift = 0;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: viewer-fuzz-seeds <folder>\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<std::pair<TVNCCodec, const char*>> codecs = {{vncRAW, "raw"},
                                                                   {vncCopyRect, "copyrect"},
                                                                   {vncRRE, "rre"},
                                                                   {vncCoRRE, "corre"},
                                                                   {vncHextile, "hextile"}};
    const std::vector<Variant> variants = {
        {"32", ServerFormat::True32, false, false, 4},
        {"16", ServerFormat::True16, false, true, 2},
        {"8bit", ServerFormat::True32, true, false, 1},
        {"332", ServerFormat::True8, false, false, 1},
        {"colourmapped", ServerFormat::ColourMapped8, false, true, 1},
        {"odd", ServerFormat::Custom, false, false, 2},
    };
    for (const auto& [codec, codecName] : codecs) {
        for (const Variant& v : variants) {
            FuzzSetup setup;
            setup.codec = codec;
            setup.format = v.format;
            setup.eightBit = v.eightBit;
            setup.stretch = v.stretch;
            setup.custom = OddFormat();
            setup.width = Width;
            setup.height = Height;
            Bytes input = fuzz::WriteSetup(setup);
            PutBytes(input, Session(codec, Pixels(v.bytesPerPixel)));
            PutBytes(input, OtherMessages());
            std::ofstream file(folder / (std::string(codecName) + "-" + v.name),
                               std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(input.data()),
                       static_cast<std::streamsize>(input.size()));
            if (!file) {
                std::fputs("cannot write the corpus\n", stderr);
                return 1;
            }
        }
    }
    return 0;
}
