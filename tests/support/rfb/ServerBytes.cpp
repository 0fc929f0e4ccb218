#include "rfb/ServerBytes.h"

#include "viewer/decoders/DecoderSet.h"

namespace corvex::support {

Bytes ServerVersion(std::string_view version) {
    return Wire().Text(version).Bytes();
}

Bytes ServerInit(int width, int height, std::span<const std::uint8_t> format,
                 std::string_view name) {
    return Wire()
        .U16(static_cast<std::uint32_t>(width))
        .U16(static_cast<std::uint32_t>(height))
        .Append(format)
        .U32(static_cast<std::uint32_t>(name.size()))
        .Text(name)
        .Bytes();
}

Bytes UpdateHeader(unsigned rects) {
    return Wire().U8(0).U8(0).U16(rects).Bytes();
}

Bytes RectHeader(unsigned x, unsigned y, unsigned w, unsigned h, std::uint32_t encoding) {
    return Wire().U16(x).U16(y).U16(w).U16(h).U32(encoding).Bytes();
}

Bytes DesktopLayoutRect(unsigned reason, unsigned status, unsigned width, unsigned height,
                        unsigned count, std::span<const viewer::Screen> screens) {
    Wire rect;
    rect.Append(RectHeader(reason, status, width, height, viewer::EncodingExtendedDesktopSize));
    rect.U8(count).Repeat(0, 3);
    for (const viewer::Screen& screen : screens) {
        rect.U32(screen.id).U16(screen.x).U16(screen.y).U16(screen.width).U16(screen.height);
        rect.U32(screen.flags);
    }
    return rect.Bytes();
}

} // namespace corvex::support
