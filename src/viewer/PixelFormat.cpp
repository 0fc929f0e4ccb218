#include "viewer/PixelFormat.h"

#include "viewer/WireCursor.h"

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
    return f;
}

void PixelFormat::ToWire(std::uint8_t* bytes, const Padding& padding) const {
    const auto put16 = [](std::uint8_t* p, std::uint16_t v) {
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    };
    bytes[0] = bitsPerPixel;
    bytes[1] = depth;
    bytes[2] = bigEndian;
    bytes[3] = trueColour;
    put16(bytes + 4, redMax);
    put16(bytes + 6, greenMax);
    put16(bytes + 8, blueMax);
    bytes[10] = redShift;
    bytes[11] = greenShift;
    bytes[12] = blueShift;
    bytes[13] = padding[0];
    bytes[14] = padding[1];
    bytes[15] = padding[2];
}

PixelFormat PixelFormat::EightBit() {
    PixelFormat f;
    f.bitsPerPixel = 8;
    f.depth = 8;
    f.bigEndian = 0;
    f.trueColour = 1;
    f.redMax = 7;
    f.greenMax = 7;
    f.blueMax = 3;
    f.redShift = 0;
    f.greenShift = 3;
    f.blueShift = 6;
    return f;
}

} // namespace corvex::viewer
