/*
 * Builds seed byte streams of Tight rectangles for the viewer fuzzer. TightSession writes an
 * update header for six rectangles, then a second header for three, and each rectangle is a Tight
 * rectangle header followed by bytes from a model Encoder made for the given pixel format.
 * TightHostileSessions wraps each hand-built or encoder-derived payload in its own one-rectangle
 * update at (2,2) and names it. JpegAllowed decides both the gradient filter and the JPEG
 * rectangle. When it is false, Copy and a palette rectangle take their places, so both update
 * counts stay the same.
 */
#include "TightSeeds.h"

#include "models/TightModel.h"
#include "rfb/ServerBytes.h"
#include "viewer/decoders/DecoderSet.h"
#include "wire/ByteWriter.h"

#include <cstdint>

namespace corvex::viewer::fuzz {

namespace {

using support::PutBytes;
using support::RectHeader;
using support::UpdateHeader;
using test::Bytes;
using test::tight_model::CompactLength;
using test::tight_model::Encoder;
using test::tight_model::Filter;
using test::zrle_model::MakePicture;
using test::zrle_model::Picture;

// True only for 16 or 32 bits per pixel; any other depth gets Copy instead of Gradient and a
// palette rectangle instead of JPEG.
bool JpegAllowed(const PixelFormat& format) {
    return format.bitsPerPixel == 16 || format.bitsPerPixel == 32;
}

} // namespace

Bytes TightSession(const PixelFormat& format) {
    Encoder encoder(format);
    const Filter gradient = JpegAllowed(format) ? Filter::Gradient : Filter::Copy;
    // This count must equal the number of put calls before the next header: six here, and three
    // after the second header.
    Bytes out = UpdateHeader(6);
    // The header's width and height come from the picture passed, so that picture must have the
    // same size as the one encoded.
    const auto put = [&](int x, int y, const Picture& pic, const Bytes& rect) {
        PutBytes(out, RectHeader(x, y, pic.w, pic.h, EncodingTight));
        PutBytes(out, rect);
    };
    const Picture noise = MakePicture(format, 9, 7, 0, 2, 5);
    const Picture two = MakePicture(format, 13, 6, 2, 3, 6);
    const Picture some = MakePicture(format, 10, 5, 5, 2, 7);
    put(0, 0, noise, encoder.Basic(noise, Filter::Copy, 0));
    put(9, 0, two, encoder.Basic(two, Filter::Palette, 1));
    put(22, 0, some, encoder.Basic(some, Filter::Palette, 2));
    put(0, 7, noise, encoder.Basic(noise, gradient, 3));
    put(9, 7, Picture{3, 1, {1, 2, 3}}, encoder.Basic(Picture{3, 1, {1, 2, 3}}, Filter::Copy, 1));
    // The empty 20x20 picture only supplies the header's size; the fill colour is the first value
    // of noise.
    put(30, 10, Picture{20, 20, {}}, encoder.Fill(noise.values[0], 0b0010));
    PutBytes(out, UpdateHeader(3));
    put(0, 0, two, encoder.Basic(two, Filter::Palette, 1));
    put(0, 7, noise, encoder.Basic(noise, Filter::CopyNamed, 0, 0b0001));
    // Either branch puts exactly one rectangle at (20,5), which keeps the second update at three
    // rectangles.
    if (JpegAllowed(format)) {
        const Picture photo = MakePicture(format, 16, 16, 0, 8, 9);
        put(20, 5, photo, encoder.Jpeg(photo, 60, 0b1000));
    } else {
        put(20, 5, some, encoder.Basic(some, Filter::Palette, 2));
    }
    return out;
}

NamedStreams TightHostileSessions(const PixelFormat& format) {
    NamedStreams all;
    // Width and height are given apart from the payload, so a payload can be framed with a size it
    // was not made for.
    const auto session = [&](const char* name, int w, int h, const Bytes& data) {
        Bytes out = UpdateHeader(1);
        PutBytes(out, RectHeader(2, 2, w, h, EncodingTight));
        PutBytes(out, data);
        all.emplace_back(name, out);
    };
    Encoder encoder(format);
    const Picture noise = MakePicture(format, 8, 8, 0, 1, 3);
    // The short and long cases below differ from this by one byte at the end.
    const Bytes rows = encoder.Rows(noise, Filter::Copy);
    session("tight-method-10", 4, 4, {0xA0, 0, 0, 0});
    session("tight-filter-3", 4, 4, {0x40, 3, 0, 0});
    session("tight-palette-of-one", 4, 4, {0x40, 1, 0, 0, 0, 0, 0});
    session("tight-palette-index-beyond", 8, 8,
            Encoder(format).Basic(noise, Filter::Palette, 0, 0, Bytes(64, 200)));
    session("tight-too-wide", 2049, 1, {0x00, 0x7F});
    session("tight-length-past-rows", 2, 2, {0x00, 0xFF, 0xFF, 0x7F});
    session("tight-not-zlib", 8, 8, [] {
        Bytes data{0x00};
        PutBytes(data, CompactLength(30));
        PutBytes(data, Bytes(30, 0xFF));
        return data;
    }());
    session("tight-inflates-short", 8, 8,
            Encoder(format).Basic(noise, Filter::Copy, 0, 0, Bytes(rows.begin(), rows.end() - 1)));
    Bytes longer = rows;
    longer.push_back(0);
    session("tight-inflates-long", 8, 8, Encoder(format).Basic(noise, Filter::Copy, 0, 0, longer));
    const Bytes image = Encoder(format).JpegImage(noise, 50);
    // The compact length always equals the byte count given, so only the image itself is wrong in
    // these cases.
    const auto jpeg = [](const Bytes& bytes) {
        Bytes data{0x90};
        PutBytes(data, CompactLength(bytes.size()));
        PutBytes(data, bytes);
        return data;
    };
    // The image was made from the 8x8 noise picture, but the header claims 8x9.
    session("tight-jpeg-other-size", 8, 9, jpeg(image));
    Bytes damaged = image;
    // Keeps the first half, rounded down.
    damaged.resize(damaged.size() / 2);
    session("tight-jpeg-cut-short", 8, 8, jpeg(damaged));
    // Nothing follows the length bytes, however large the rectangle claims to be.
    session("tight-jpeg-huge-length", 65535, 65535, {0x90, 0xFF, 0xFF, 0xFF});
    return all;
}

} // namespace corvex::viewer::fuzz
