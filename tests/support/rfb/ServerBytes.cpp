/*
 * Assembles scripted server messages by chaining Wire field writers in message order and returning
 * the finished bytes. DesktopLayoutRect starts from RectHeader and then appends its body with the
 * Put helpers.
 */
#include "rfb/ServerBytes.h"

#include "viewer/decoders/DecoderSet.h"

namespace corvex::support {

Bytes ServerVersion(std::string_view version) {
    return Wire().Text(version).Bytes();
}

Bytes ServerInit(int width, int height, std::span<const std::uint8_t> format,
                 std::string_view name) {
    // Width and height come first, then the pixel format bytes as given, then the name's length
    // and the name with no terminator.
    return Wire()
        .U16(static_cast<std::uint32_t>(width))
        .U16(static_cast<std::uint32_t>(height))
        .Append(format)
        .U32(static_cast<std::uint32_t>(name.size()))
        .Text(name)
        .Bytes();
}

Bytes UpdateHeader(unsigned rects) {
    // Message type 0 and one padding byte come before the rectangle count.
    return Wire().U8(0).U8(0).U16(rects).Bytes();
}

Bytes RectHeader(unsigned x, unsigned y, unsigned w, unsigned h, std::uint32_t encoding) {
    return Wire().U16(x).U16(y).U16(w).U16(h).U32(encoding).Bytes();
}

Bytes DesktopLayoutRect(unsigned reason, unsigned status, unsigned width, unsigned height,
                        unsigned count, std::span<const viewer::Screen> screens) {
    // ExtendedDesktopSize carries the reason and the status in the header's x and y fields.
    Bytes rect = RectHeader(reason, status, width, height, viewer::EncodingExtendedDesktopSize);
    // The count is written as given and is not checked against screens.size(); three padding bytes
    // follow it.
    PutU8(rect, count);
    PutBytes(rect, {0, 0, 0});
    for (const viewer::Screen& screen : screens) {
        // Each screen takes 16 bytes: a 4-byte id, four 2-byte fields for x, y, width and height,
        // and 4-byte flags.
        PutU32(rect, screen.id);
        PutU16(rect, screen.x);
        PutU16(rect, screen.y);
        PutU16(rect, screen.width);
        PutU16(rect, screen.height);
        PutU32(rect, screen.flags);
    }
    return rect;
}

} // namespace corvex::support
