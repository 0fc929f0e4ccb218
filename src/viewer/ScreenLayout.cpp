/*
 * Reads the screen list of an ExtendedDesktopSize rectangle from the receive buffer, and checks a
 * layout against a desktop size.
 */
#include "viewer/ScreenLayout.h"

#include "viewer/ReceiveBuffer.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

constexpr std::size_t ScreensHeaderSize = 4; // number of screens, padding
constexpr std::size_t ScreenSize = 16;

} // namespace

std::optional<ScreenLayout> TakeScreens(ReceiveBuffer& in, std::uint64_t& awaited) {
    std::uint8_t count = 0;
    // The count byte alone fixes the full size, so until it arrives the header is what is awaited.
    if (!in.PeekByte(count)) {
        awaited = ScreensHeaderSize;
        return std::nullopt;
    }
    // The count is one byte: at most 255 screens, 4084 bytes in all.
    const std::size_t size = ScreensHeaderSize + ScreenSize * count;
    // Two screens need 4 + 2 × 16 = 36 bytes, and nothing is taken until all 36 are buffered.
    auto fields = in.Take(size);
    if (!fields) {
        awaited = size;
        return std::nullopt;
    }
    fields->Skip(ScreensHeaderSize);
    ScreenLayout screens(count);
    for (Screen& screen : screens) {
        screen.id = fields->U32();
        screen.x = fields->U16();
        screen.y = fields->U16();
        screen.width = fields->U16();
        screen.height = fields->U16();
        screen.flags = fields->U32();
    }
    return screens;
}

bool LayoutFits(const ScreenLayout& screens, int width, int height) {
    return !screens.empty() && std::ranges::all_of(screens, [&](const Screen& s) {
        // The sums are done in int, so a screen at x 1920 with width 1920 fits a width of 3840
        // without wrapping at 16 bits.
        return s.width > 0 && s.height > 0 && s.x + s.width <= width && s.y + s.height <= height;
    });
}

} // namespace corvex::viewer
