#pragma once

// What a Cursor rectangle must become, written from the shape rules and the colour rules
// alone (not from the decoder), and payloads to feed it.

#include "models/ColourModel.h"
#include "viewer/CursorShape.h"
#include "viewer/PixelFormat.h"
#include "wire/ByteWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvex::viewer::test::cursor_model {

using support::Bytes;

// Bytes of the mask's rows: whole bytes, the last one padded.
inline std::size_t MaskRowBytes(int width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

// A payload of w x h pixels of the format, then the mask; every byte made up, the mask's
// padding bits included.
inline Bytes MadeUpPayload(const PixelFormat& format, int width, int height, std::uint32_t seed) {
    const std::size_t size = static_cast<std::size_t>(width) * height * format.BytesPerPixel() +
                             MaskRowBytes(width) * height;
    Bytes payload(size);
    std::uint32_t state = seed;
    for (std::uint8_t& byte : payload) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return payload;
}

// The shape as the host must get it: 0xAARRGGBB, opaque where the mask bit (most
// significant first) is set, 0 elsewhere; a hot spot past the shape's edge sits on it.
inline CursorShape ExpectedShape(const PixelFormat& format, int width, int height, int hotX,
                                 int hotY, const Bytes& payload) {
    CursorShape shape;
    if (width == 0 || height == 0)
        return shape;
    shape.width = width;
    shape.height = height;
    shape.hotX = std::min(hotX, width - 1);
    shape.hotY = std::min(hotY, height - 1);
    const std::size_t bytesPerPixel = format.BytesPerPixel();
    const std::size_t maskStart = static_cast<std::size_t>(width) * height * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const std::uint8_t maskByte = payload[maskStart + y * MaskRowBytes(width) + x / 8];
            const bool visible = (maskByte & (0x80 >> (x % 8))) != 0;
            const std::uint32_t colour =
                colour_model::SolidColour(format, payload.data() + i * bytesPerPixel);
            const std::uint32_t red = colour & 0xFF;
            const std::uint32_t green = (colour >> 8) & 0xFF;
            const std::uint32_t blue = (colour >> 16) & 0xFF;
            shape.argb.push_back(visible ? 0xFF000000u | red << 16 | green << 8 | blue : 0);
        }
    }
    return shape;
}

} // namespace corvex::viewer::test::cursor_model
