/*
 * Reads and writes the RFB pixel format record field by field in wire order, and supplies a
 * default 8-bit true-colour format.
 */
#include "viewer/PixelFormat.h"

#include "viewer/WireCursor.h"
#include "viewer/WireWriter.h"

namespace corvex::viewer {

PixelFormat PixelFormat::FromWire(WireCursor& fields) {
    PixelFormat f;
    f.bitsPerPixel = fields.U8();
    f.depth = fields.U8();
    f.bigEndian = fields.U8();
    f.trueColour = fields.U8();
    f.redMax = fields.U16();
    f.greenMax = fields.U16();
    f.blueMax = fields.U16();
    f.redShift = fields.U8();
    f.greenShift = fields.U8();
    f.blueShift = fields.U8();
    // Only 13 of the 16 bytes are read; skipping the padding is left to the caller.
    return f;
}

void PixelFormat::ToWire(WireWriter& fields, const Padding& padding) const {
    fields.U8(bitsPerPixel);
    fields.U8(depth);
    fields.U8(bigEndian);
    fields.U8(trueColour);
    fields.U16(redMax);
    fields.U16(greenMax);
    fields.U16(blueMax);
    fields.U8(redShift);
    fields.U8(greenShift);
    fields.U8(blueShift);
    // The three padding bytes bring the write to WireSize.
    fields.Bytes(padding.data(), padding.size());
}

void PixelFormat::ToWire(std::uint8_t* bytes, const Padding& padding) const {
    // The writer spans exactly WireSize bytes, so `bytes` must point at that much room.
    WireWriter fields(bytes, WireSize);
    ToWire(fields, padding);
}

PixelFormat PixelFormat::EightBit() {
    PixelFormat f;
    f.bitsPerPixel = 8;
    f.depth = 8;
    f.bigEndian = 0;
    f.trueColour = 1;
    // The three fields take 3 + 3 + 2 bits and fill the byte. Pixel 0xFF gives red 7, green 7 and
    // blue 3, each at its maximum.
    f.redMax = 7;
    f.greenMax = 7;
    f.blueMax = 3;
    f.redShift = 0;
    f.greenShift = 3;
    f.blueShift = 6;
    return f;
}

} // namespace corvex::viewer
