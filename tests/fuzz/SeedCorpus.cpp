// Writes the inputs of viewer-fuzz: the seed corpus (a few small, well-formed sessions per
// codec and pixel format, and handshakes that the input plays itself) and the hostile
// sessions and handshakes that have broken other viewers, which join the regression inputs.
// Usage: viewer-fuzz-seeds <corpus folder> <regressions folder>

#include "ClipboardSeeds.h"
#include "DesktopLayoutSeeds.h"
#include "FuzzSetup.h"
#include "HandshakeSeeds.h"
#include "KeyEventSeeds.h"
#include "PushSeeds.h"
#include "TightSeeds.h"
#include "models/ZrleModel.h"
#include "rfb/ScriptedSession.h"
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
using test::zrle_model::Encoder;
using test::zrle_model::MakePicture;
using test::zrle_model::TileKind;

namespace {

constexpr int Width = 37; // partial Hextile tiles on the right and at the bottom
// The 37x21 frame splits into Hextile columns of 16, 16 and 5 pixels and rows of 16 and 5 pixels.
constexpr int Height = 21;

// Writes pixels in the format in force (least significant byte first).
class Pixels {
public:
    explicit Pixels(int bytesPerPixel) : bytes_(bytesPerPixel) {}

    // Writes bytes_ bytes, lowest first, and drops higher bits. For example, 0x1234 at 2 bytes
    // gives 0x34 0x12, and 0x2222 at 1 byte gives 0x22.
    void Put(Bytes& out, std::uint32_t value) const {
        for (int i = 0; i < bytes_; ++i)
            PutU8(out, value >> (8 * i));
    }
    void PutMany(Bytes& out, int count) const {
        // The 32-bit product wraps, which gives varied pixel values.
        for (int i = 0; i < count; ++i)
            Put(out, 0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
    }

private:
    int bytes_;
};

Bytes RawSession(const Pixels& px) {
    Bytes out = test::UpdateHeader(2);
    PutBytes(out, test::RectHeader(0, 0, Width, Height, EncodingRaw));
    // A full-frame rectangle, then a small one at (5,3) over it.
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
    // Both copies read from (0,0).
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
    // The third sub-rectangle ends at 50 across and 39 down, past the 30x18 rectangle.
    const std::vector<Sub> subs = {
        {1, 1, 5, 4, 0x11}, {6, 2, 10, 3, 0x2222}, {20, 9, 30, 30, 0x3F}};
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(4, 2, 30, 18, compact ? EncodingCoRRE : EncodingRRE));
    PutU32(out, static_cast<std::uint32_t>(subs.size()));
    px.Put(out, 0x0102);
    for (const Sub& s : subs) {
        px.Put(out, s.colour);
        // CoRRE writes each coordinate as one byte, and RRE as two.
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
    // The tiles go row by row: this full 16x16 tile is Raw, with 256 pixels.
    PutU8(out, HextileDecoder::Raw);
    px.PutMany(out, 16 * 16);
    PutU8(out, HextileDecoder::BackgroundSpecified | HextileDecoder::ForegroundSpecified |
                   HextileDecoder::AnySubrects);
    px.Put(out, 0x0F);
    px.Put(out, 0xF0);
    PutU8(out, 2);
    // Each sub-rectangle is a byte of x and y nibbles, then a byte of w-1 and h-1. 0x00 0x33 is
    // 4x4 at (0,0), and 0x44 0xBB is 12x12 at (4,4).
    PutBytes(out, {0x00, 0x33, 0x44, 0xBB});
    PutU8(out, 0); // the previous background again
    // A 16x5 tile whose sub-rectangles each carry their own pixel.
    PutU8(out, HextileDecoder::AnySubrects | HextileDecoder::SubrectsColoured);
    PutU8(out, 2);
    px.Put(out, 0x1234);
    PutBytes(out, {0x21, 0x32});
    px.Put(out, 0x4321);
    PutBytes(out, {0xFF, 0xFF}); // reaches past the partial tile
    // The last two tiles are solid; the second gives a sub-rectangle count of zero.
    PutU8(out, HextileDecoder::BackgroundSpecified);
    px.Put(out, 0x77);
    PutU8(out, HextileDecoder::BackgroundSpecified | HextileDecoder::AnySubrects);
    px.Put(out, 0x55);
    PutU8(out, 0);
    return out;
}

// The desktop grows mid-update; a rectangle at the new bottom right corner follows, then a
// Hextile update of the whole new frame.
Bytes DesktopSizeSession(const Pixels& px) {
    constexpr int NewWidth = Width + 11;
    constexpr int NewHeight = Height + 5;
    Bytes out = test::UpdateHeader(3);
    PutBytes(out, test::RectHeader(0, 0, 4, 4, EncodingRaw));
    px.PutMany(out, 4 * 4);
    // The new size is 48x26.
    PutBytes(out, test::RectHeader(0, 0, NewWidth, NewHeight, EncodingDesktopSize));
    PutBytes(out, test::RectHeader(NewWidth - 3, NewHeight - 2, 3, 2, EncodingRaw));
    px.PutMany(out, 3 * 2);
    PutBytes(out, test::UpdateHeader(1));
    PutBytes(out, test::RectHeader(0, 0, NewWidth, NewHeight, EncodingHextile));
    // (48+15)/16 = 3 columns and (26+15)/16 = 2 rows make 6 tiles, each solid.
    constexpr int Tiles = ((NewWidth + 15) / 16) * ((NewHeight + 15) / 16);
    for (int tile = 0; tile < Tiles; ++tile) {
        PutU8(out, HextileDecoder::BackgroundSpecified);
        px.Put(out, 0x10u * static_cast<std::uint32_t>(tile + 1));
    }
    return out;
}

// Pointer shapes: an odd width (mask rows padded), a hot spot inside, an empty shape, then a
// Raw rectangle behind them.
Bytes CursorSession(const Pixels& px) {
    Bytes out = test::UpdateHeader(3);
    // The rectangle's position is the hot spot. The mask rows take (11+7)/8 = 2 bytes each, so 5
    // rows take 10 bytes.
    PutBytes(out, test::RectHeader(4, 2, 11, 5, EncodingCursor));
    px.PutMany(out, 11 * 5);
    PutBytes(out, {0xFF, 0xE0, 0x7F, 0xC0, 0x3F, 0x80, 0x1F, 0x00, 0x0E, 0x00});
    // A 0x0 shape carries no pixels and no mask.
    PutBytes(out, test::RectHeader(0, 0, 0, 0, EncodingCursor));
    PutBytes(out, test::RectHeader(1, 1, 2, 2, EncodingRaw));
    px.PutMany(out, 2 * 2);
    return out;
}

// The other server messages, behind every session.
Bytes OtherMessages() {
    Bytes out;
    PutU8(out, 2); // Bell
    // ServerCutText: the type and three padding bytes, then a length. 7 counts the text's six
    // characters plus the zero byte written after them.
    PutBytes(out, {3, 0, 0, 0});
    PutU32(out, 7);
    test::PutText(out, "clip\nA");
    PutU8(out, 0);
    // SetColourMapEntries from colour 0 for 2 entries. At 6 bytes an entry, this takes the 12
    // bytes below.
    PutBytes(out, {1, 0, 0, 0, 0, 2}); // two colour map entries
    out.insert(out.end(), 12, 0xAB);
    PutBytes(out, test::UpdateHeader(0));
    return out;
}

// Declared ahead so Session can call it.
Bytes ZrleSession(const PixelFormat& format);

Bytes Session(TVNCCodec codec, const Pixels& px, const PixelFormat& format) {
    switch (codec) {
    case vncRAW:
        return RawSession(px);
    case vncCopyRect:
        return CopyRectSession(px);
    case vncRRE:
        return RreSession(px, false);
    case vncCoRRE:
        return RreSession(px, true);
    case vncZRLE:
        return ZrleSession(format);
    case vncTight:
    case vncAuto:
        return fuzz::TightSession(format);
    // Hextile leaves the switch, so any other value also gets the Hextile session.
    case vncHextile:
        break;
    }
    return HextileSession(px);
}

// ZRLE rectangles of one zlib stream over two updates, one subencoding each, in the format in
// force; the last one has two tiles and reaches past the frame.
Bytes ZrleSession(const PixelFormat& format) {
    struct Rect {
        int x, y, w, h;
        TileKind kind;
        int colours;
    };
    // The first five rectangles tile the frame; the last, 70 wide, spans two 64-pixel ZRLE tiles.
    const Rect rects[] = {{0, 0, 9, 7, TileKind::Raw, 0},
                          {9, 0, 12, 7, TileKind::Solid, 1},
                          {21, 0, 16, 9, TileKind::PackedPalette, 3},
                          {0, 7, 20, 8, TileKind::PlainRle, 4},
                          {20, 9, 17, 12, TileKind::PaletteRle, 5},
                          {0, 15, 70, 6, TileKind::PackedPalette, 12}};
    // One encoder for every rectangle, so all of them share one zlib stream, as a ZRLE session
    // does.
    Encoder encoder(format);
    Bytes out = test::UpdateHeader(5);
    std::uint32_t seed = 3;
    for (const Rect& r : rects) {
        // Before the sixth rectangle, a new update begins; the first header announced only five.
        if (&r == &rects[5]) {
            PutBytes(out, test::UpdateHeader(1));
        }
        // The seed grows by 11 for each rectangle: 14, 25, 36, and so on.
        const auto pic = MakePicture(format, r.w, r.h, r.colours, 4, seed += 11);
        PutBytes(out, test::RectHeader(r.x, r.y, r.w, r.h, EncodingZRLE));
        PutBytes(out, encoder.Rect(encoder.Tiles(pic, [&](int) { return r.kind; })));
    }
    return out;
}

// A ZRLE rectangle at (2, 2) whose tile bytes are given, of a new zlib stream.
Bytes ZrleRect(const PixelFormat& format, int w, int h, const Bytes& tiles) {
    // A fresh encoder for each hostile input.
    Encoder encoder(format);
    Bytes out = test::RectHeader(2, 2, w, h, EncodingZRLE);
    PutBytes(out, encoder.Rect(tiles));
    return out;
}

// ZRLE data that must end the session: runs and palette indices beyond the tile and the
// palette, unknown subencodings, zlib data of the wrong size or not zlib at all.
std::vector<std::pair<std::string, Bytes>> ZrleHostileSessions(const PixelFormat& format,
                                                               const Pixels& px) {
    std::vector<std::pair<std::string, Bytes>> all;
    const auto session = [&](const char* name, int w, int h, const Bytes& tiles) {
        Bytes out = test::UpdateHeader(1);
        PutBytes(out, ZrleRect(format, w, h, tiles));
        all.emplace_back(name, out);
    };
    // Subencoding 128 is plain RLE. Its run length is 1 + 255 + 255 + 0 = 511, more than the 256
    // pixels of a 16x16 tile.
    Bytes run{128};
    Encoder(format).AppendPixel(run, 0x12);
    PutBytes(run, {255, 255, 0});
    session("zrle-run-beyond-tile", 16, 16, run);
    Bytes index{131};
    for (const std::uint32_t v : {1u, 2u, 3u}) {
        Encoder(format).AppendPixel(index, v);
    }
    // Palette RLE of 3 colours: 0x82 with length 3 is a run of 4 of index 2, then the lone index 3
    // has no colour.
    PutBytes(index, {0x82, 3, 3});
    session("zrle-palette-index-beyond", 4, 4, index);
    Bytes packed{3};
    for (const std::uint32_t v : {1u, 2u, 3u}) {
        Encoder(format).AppendPixel(packed, v);
    }
    // Packed palette of 3 colours at 2 bits an index; 0x1B reads 0, 1, 2, 3, and 3 has no colour.
    PutBytes(packed, {0x1B, 0xE4});
    session("zrle-packed-index-beyond", 4, 2, packed);
    // Neither 129 nor 17 is a ZRLE subencoding.
    session("zrle-subencoding-129", 4, 4, {129, 0, 0, 0, 0});
    session("zrle-subencoding-17", 4, 4, Bytes(80, 17));
    // A 64x64 rectangle needs 16 tiles, but only one byte is given.
    session("zrle-too-short", 64, 64, {0});
    Bytes tooLong{1};
    Encoder(format).AppendPixel(tooLong, 7);
    // After the solid 3x3 tile, four bytes are left over.
    PutBytes(tooLong, {1, 0, 0, 0});
    session("zrle-too-long", 3, 3, tooLong);

    Bytes notZlib = test::UpdateHeader(1);
    PutBytes(notZlib, test::RectHeader(0, 0, 8, 8, EncodingZRLE));
    PutU32(notZlib, 12);
    // Two bytes of a zlib header followed by bytes no deflate stream can start with.
    PutBytes(notZlib, {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    all.emplace_back("zrle-not-zlib", notZlib);

    // 2^32 - 1 bytes announced over a rectangle far larger than the frame; what comes is valid.
    Bytes huge = test::UpdateHeader(1);
    PutBytes(huge, test::RectHeader(0, 0, 65535, 65535, EncodingZRLE));
    PutU32(huge, 0xFFFFFFFF);
    Bytes solidTiles;
    for (int tile = 0; tile < 40; ++tile) {
        PutU8(solidTiles, 1);
        px.Put(solidTiles, static_cast<std::uint32_t>(tile));
    }
    // A 65535x65535 rectangle needs 1024x1024 tiles; only 40 solid ones are deflated here.
    PutBytes(huge, Encoder(format).Deflate(solidTiles));
    all.emplace_back("zrle-huge-length", huge);
    return all;
}

struct Variant {
    const char* name;
    ServerFormat format;
    bool eightBit;
    bool stretch;
    // Must match FormatInForce: the "8bit" variant has a 32-bit server but writes 1 byte per
    // pixel.
    int bytesPerPixel; // in the format in force
};

PixelFormat OddFormat() {
    PixelFormat f = test::TrueColour(16, 12, 15, 65535, 1, 12, 40, 0);
    // MakeSetup puts this format in the custom field of every setup.
    f.bigEndian = 1;
    return f;
}

// Inputs that have broken other viewers: lengths that wrap, areas outside the frame.
std::vector<std::pair<std::string, Bytes>> HostileSessions(const Pixels& px) {
    std::vector<std::pair<std::string, Bytes>> all;
    // A count whose byte size wraps in 32 bits (to 8 for CoRRE at 32 bpp), then one
    // sub-rectangle.
    Bytes wrap = test::UpdateHeader(1);
    PutBytes(wrap, test::RectHeader(0, 0, 10, 10, EncodingCoRRE));
    // At 32 bpp, each CoRRE sub-rectangle takes 4 + 4 bytes, and 0x20000001 x 8 = 2^32 + 8.
    PutU32(wrap, 0x20000001);
    px.Put(wrap, 1);
    px.Put(wrap, 7);
    PutBytes(wrap, {1, 1, 4, 4});
    all.emplace_back("corre-count-wraps", wrap);

    Bytes outside = test::UpdateHeader(2);
    PutBytes(outside, test::RectHeader(30, 15, 20, 20, EncodingRRE));
    PutU32(outside, 2);
    px.Put(outside, 1);
    px.Put(outside, 2);
    PutBytes(outside, {0xFF, 0xF0, 0xFF, 0xF0, 0x01, 0x00, 0x01, 0x00}); // wraps to the left
    px.Put(outside, 3);
    // A 0x7FFF by 0x7FFF sub-rectangle at (5,5).
    PutBytes(outside, {0x00, 0x05, 0x00, 0x05, 0x7F, 0xFF, 0x7F, 0xFF});
    // Start plus width passes 65535 on both axes.
    PutBytes(outside, test::RectHeader(65530, 65530, 255, 255, EncodingCoRRE));
    PutU32(outside, 1);
    px.Put(outside, 4);
    px.Put(outside, 5);
    PutBytes(outside, {0xF0, 0xF0, 0xFF, 0xFF});
    all.emplace_back("rre-corre-outside", outside);

    Bytes edge = test::UpdateHeader(3); // partial tiles reaching past the frame
    // Starts at (32,18) and splits into tiles of 16x16, 4x16, 16x2 and 4x2, all but the first
    // reaching past the frame.
    PutBytes(edge, test::RectHeader(Width - 5, Height - 3, 20, 18, EncodingHextile));
    PutU8(edge, HextileDecoder::Raw);
    px.PutMany(edge, 16 * 16);
    PutU8(edge, HextileDecoder::AnySubrects);
    // One sub-rectangle of 16x16 at (15,15), inside a 4-pixel-wide tile.
    PutBytes(edge, {1, 0xFF, 0xFF});
    PutU8(edge, HextileDecoder::Raw);
    px.PutMany(edge, 16 * 2);
    PutU8(edge, HextileDecoder::ForegroundSpecified | HextileDecoder::AnySubrects);
    px.Put(edge, 6);
    PutBytes(edge, {2, 0xFF, 0xFF, 0x3C, 0x21});
    PutBytes(edge, test::RectHeader(3, 3, 0, 40, EncodingHextile)); // no tiles at all
    PutBytes(edge, test::RectHeader(65535, 65535, 65535, 1, EncodingRaw));
    // 65535 pixels are announced, but only 40 follow.
    px.PutMany(edge, 40);
    all.emplace_back("hextile-edges", edge);

    Bytes copies = test::UpdateHeader(2);
    PutBytes(copies, test::RectHeader(0, 0, 65535, 65535, EncodingCopyRect));
    // A full-size copy from (65535,65535).
    PutBytes(copies, {0xFF, 0xFF, 0xFF, 0xFF});
    PutBytes(copies, test::RectHeader(65535, 2, 40, 40, EncodingCopyRect));
    PutBytes(copies, {0x00, 0x00, 0x00, 0x01});
    all.emplace_back("copyrect-outside", copies);

    Bytes longMessages;
    PutBytes(longMessages, {3, 0, 0, 0});
    // A clipboard length of 2^32 - 1, with 64 bytes present.
    PutU32(longMessages, 0xFFFFFFFF);
    longMessages.insert(longMessages.end(), 64, 'x');
    all.emplace_back("cuttext-huge", longMessages);

    Bytes tooBig = test::UpdateHeader(2);
    PutBytes(tooBig, test::RectHeader(0, 0, 4097, 3072, EncodingDesktopSize));
    PutBytes(tooBig, test::RectHeader(0, 0, 1, 1, EncodingRaw));
    px.PutMany(tooBig, 1);
    all.emplace_back("desktopsize-too-big", tooBig);

    Bytes empty = test::UpdateHeader(2);
    PutBytes(empty, test::RectHeader(0, 0, 0, Height, EncodingDesktopSize));
    PutBytes(empty, test::RectHeader(0, 0, 1, 1, EncodingRaw));
    px.PutMany(empty, 1);
    all.emplace_back("desktopsize-zero-width", empty);

    // A shape far too large to take on (skipped as it streams), one just too large, and a
    // hot spot outside its shape.
    Bytes cursors = test::UpdateHeader(3);
    // A width of 257 needs (257+7)/8 = 33 mask bytes.
    PutBytes(cursors, test::RectHeader(3, 3, 257, 1, EncodingCursor));
    px.PutMany(cursors, 257);
    cursors.insert(cursors.end(), 33, 0xFF);
    // A 3x2 shape needs one mask byte a row; the hot spot at (65535,65535) lies outside it.
    PutBytes(cursors, test::RectHeader(65535, 65535, 3, 2, EncodingCursor));
    px.PutMany(cursors, 3 * 2);
    PutBytes(cursors, {0xA0, 0x40});
    PutBytes(cursors, test::RectHeader(0, 0, 65535, 65535, EncodingCursor));
    // Only 64 pixels follow the 65535x65535 shape.
    px.PutMany(cursors, 64);
    all.emplace_back("cursor-sizes", cursors);
    return all;
}

// The format the viewer decodes in: the server's, or the 8-bit one in its place.
PixelFormat FormatInForce(const FuzzSetup& setup) {
    const PixelFormat server = fuzz::ServerPixelFormat(setup);
    const int bits = server.bitsPerPixel;
    // The server format is used only when it is true colour, at 8, 16 or 32 bits, with no zero
    // maximum.
    const bool decodable = server.trueColour != 0 && (bits == 8 || bits == 16 || bits == 32) &&
                           server.redMax != 0 && server.greenMax != 0 && server.blueMax != 0;
    return setup.eightBit || !decodable ? PixelFormat::EightBit() : server;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    // Truncation replaces any file from an earlier run. The result is false if opening or writing
    // failed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

FuzzSetup MakeSetup(TVNCCodec codec, const Variant& v) {
    FuzzSetup setup;
    setup.codec = codec;
    setup.format = v.format;
    setup.eightBit = v.eightBit;
    setup.stretch = v.stretch;
    setup.custom = OddFormat();
    // Every setup uses the 37x21 frame, the same one the sessions are built for.
    setup.width = Width;
    setup.height = Height;
    return setup;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: viewer-fuzz-seeds <corpus folder> <regressions folder>\n", stderr);
        // Exits with 2 on the wrong arguments, and with 1 below if any file failed.
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    const std::filesystem::path regressions = argv[2];
    // These overloads throw if a folder cannot be made.
    std::filesystem::create_directories(corpus);
    std::filesystem::create_directories(regressions);
    const std::vector<std::pair<TVNCCodec, const char*>> codecs = {
        {vncRAW, "raw"},         {vncCopyRect, "copyrect"}, {vncRRE, "rre"},    {vncCoRRE, "corre"},
        {vncHextile, "hextile"}, {vncZRLE, "zrle"},         {vncTight, "tight"}};
    const std::vector<Variant> variants = {
        {"32", ServerFormat::True32, false, false, 4},
        {"16", ServerFormat::True16, false, true, 2},
        {"8bit", ServerFormat::True32, true, false, 1},
        {"332", ServerFormat::True8, false, false, 1},
        {"colourmapped", ServerFormat::ColourMapped8, false, true, 1},
        {"odd", ServerFormat::Custom, false, false, 2},
    };
    // Combined with &=, so one failure does not stop the remaining files from being written.
    bool written = true;
    for (const auto& [codec, codecName] : codecs) {
        for (const Variant& v : variants) {
            const FuzzSetup setup = MakeSetup(codec, v);
            Bytes input = fuzz::WriteSetup(setup);
            // The pixel width comes from the variant, while the ZRLE and Tight sessions use the
            // format in force.
            PutBytes(input, Session(codec, Pixels(v.bytesPerPixel), FormatInForce(setup)));
            PutBytes(input, OtherMessages());
            // Seven codecs times six variants make 42 corpus files.
            written &= WriteFile(corpus / (std::string(codecName) + "-" + v.name), input);
        }
    }
    for (const Variant& v : variants) {
        Bytes input = fuzz::WriteSetup(MakeSetup(vncHextile, v));
        PutBytes(input, DesktopSizeSession(Pixels(v.bytesPerPixel)));
        PutBytes(input, OtherMessages());
        written &= WriteFile(corpus / (std::string("desktopsize-") + v.name), input);
        Bytes cursor = fuzz::WriteSetup(MakeSetup(vncRAW, v));
        PutBytes(cursor, CursorSession(Pixels(v.bytesPerPixel)));
        PutBytes(cursor, OtherMessages());
        written &= WriteFile(corpus / (std::string("cursor-") + v.name), cursor);
        Bytes layout = fuzz::WriteSetup(MakeSetup(vncHextile, v));
        PutBytes(layout, fuzz::DesktopLayoutSession());
        PutBytes(layout, OtherMessages());
        written &= WriteFile(corpus / (std::string("desktoplayout-") + v.name), layout);
    }
    // Only the 32-bit and 8-bit variants, at 4 and 1 bytes per pixel.
    for (const Variant& v : {variants[0], variants[2]}) {
        const PixelFormat format = FormatInForce(MakeSetup(vncZRLE, v));
        auto sessions = HostileSessions(Pixels(v.bytesPerPixel));
        for (auto& zrle : ZrleHostileSessions(format, Pixels(v.bytesPerPixel))) {
            sessions.push_back(std::move(zrle));
        }
        for (auto& tight : fuzz::TightHostileSessions(format)) {
            sessions.push_back(std::move(tight));
        }
        for (auto& word : fuzz::ScanCodeWordSessions(v.bytesPerPixel)) {
            sessions.push_back(std::move(word));
        }
        for (auto& layout : fuzz::DesktopLayoutHostileSessions()) {
            sessions.push_back(std::move(layout));
        }
        for (const auto& [name, session] : sessions) {
            // Every hostile session runs under a Hextile setup, whatever it encodes.
            Bytes input = fuzz::WriteSetup(MakeSetup(vncHextile, v));
            PutBytes(input, session);
            written &= WriteFile(regressions / ("hostile-" + name + "-" + v.name), input);
        }
    }
    // The extended clipboard, announced by the viewer.
    FuzzSetup clipboardSetup = MakeSetup(vncHextile, variants[0]);
    clipboardSetup.extendedClipboard = true;
    // One header serves the clipboard session and every hostile one; their file names carry no
    // variant.
    const Bytes clipboardHeader = fuzz::WriteSetup(clipboardSetup);
    Bytes clipboard = clipboardHeader;
    PutBytes(clipboard, fuzz::ClipboardSession());
    written &= WriteFile(corpus / "clipboard-session", clipboard);
    for (const auto& [name, session] : fuzz::ClipboardHostileSessions()) {
        Bytes input = clipboardHeader;
        PutBytes(input, session);
        written &= WriteFile(regressions / ("hostile-" + name), input);
    }
    for (const Variant& v : {variants[0], variants[2]}) {
        FuzzSetup setup = MakeSetup(vncRAW, v);
        // Push sessions need the pipelined setup, with the format in force given to PushSession.
        setup.pipelined = true;
        const Bytes header = fuzz::WriteSetup(setup);
        Bytes input = header;
        PutBytes(input, fuzz::PushSession(FormatInForce(setup)));
        written &= WriteFile(corpus / (std::string("push-") + v.name), input);
        for (const auto& [name, session] : fuzz::PushHostileSessions()) {
            Bytes hostile = header;
            PutBytes(hostile, session);
            written &= WriteFile(regressions / ("hostile-push-" + name + "-" + v.name), hostile);
        }
    }
    const auto writeHandshakes = [&](const std::filesystem::path& folder, const char* prefix,
                                     const fuzz::NamedStreams& streams,
                                     EncryptionPolicy policy = EncryptionPolicy::Prefer) {
        // A default setup, except that the handshake comes from the input under the given policy,
        // which defaults to Prefer.
        FuzzSetup playedHandshake;
        playedHandshake.handshake = fuzz::HandshakeSource::Input;
        playedHandshake.encryption = policy;
        const Bytes header = fuzz::WriteSetup(playedHandshake);
        for (const auto& [name, stream] : streams) {
            Bytes input = header;
            PutBytes(input, stream);
            written &= WriteFile(folder / (prefix + name), input);
        }
    };
    writeHandshakes(corpus, "handshake-", fuzz::HandshakeSessions());
    writeHandshakes(regressions, "hostile-handshake-", fuzz::HostileHandshakes());
    // Each VeNCrypt group is written with its own policy.
    for (const auto& [policy, streams] : fuzz::VeNCryptHandshakes())
        writeHandshakes(corpus, "handshake-", streams, policy);
    for (const auto& [policy, streams] : fuzz::HostileVeNCryptHandshakes())
        writeHandshakes(regressions, "hostile-handshake-", streams, policy);
    // Exits with 1 after every file has been tried.
    if (!written) {
        std::fputs("cannot write the inputs\n", stderr);
        return 1;
    }
    return 0;
}
