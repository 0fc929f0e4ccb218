/*
 * Finds where each server message ends without decoding pixels, walking the bytes with a
 * WireCursor and skipping each part by the size the message's own counts and the pixel size give.
 * FrameServerMessage dispatches on the message type, FrameUpdate walks a FramebufferUpdate's
 * rectangles, and SkipRectangle dispatches on each rectangle's encoding, with Hextile and Tight
 * walked field by field. Running out of bytes shows as the cursor's overrun, which becomes
 * nullopt; counts go into a scratch MessageTally and reach the caller's only for a whole message.
 * WholeMessagesLength repeats this over a buffer.
 */
#include "streams/ServerMessageFraming.h"

#include "streams/Stream.h"
#include "viewer/WireCursor.h"

#include <stdexcept>

namespace corvex::support {

namespace {

// The DesktopSize pseudo-encoding, whose rectangle has no payload.
constexpr int DesktopSizeEncoding = -223;

using viewer::WireCursor;

bool SkipHextile(WireCursor& in, std::uint32_t width, std::uint32_t height, std::size_t pixel) {
    for (std::uint32_t ty = 0; ty < height; ty += 16) {
        const std::uint32_t th = height - ty < 16 ? height - ty : 16;
        for (std::uint32_t tx = 0; tx < width; tx += 16) {
            const std::uint32_t tw = width - tx < 16 ? width - tx : 16;
            const std::uint32_t mask = in.U8();
            // A raw tile is tw * th pixels and nothing more.
            if (mask & 1) {
                in.Skip(std::size_t{tw} * th * pixel);
            } else {
                // Background and foreground pixels when their bits are set; then a count byte and
                // two bytes per sub-rectangle, plus one pixel each when coloured.
                in.Skip(((mask & 2) ? pixel : 0) + ((mask & 4) ? pixel : 0));
                if (mask & 8)
                    in.Skip(std::size_t{in.U8()} * ((mask & 16) ? pixel + 2 : 2));
            }
            // Checked per tile so that a short buffer stops the walk at once.
            if (in.Overrun())
                return false;
        }
    }
    return true;
}

// A Tight length: seven bits in each of the first two bytes while the top bit says more
// follow, all eight in the third.
std::size_t TightLength(WireCursor& in) {
    // Bytes 0x90 0x01 give 0x10 | 1 << 7 = 144.
    const std::uint32_t first = in.U8();
    std::size_t length = first & 0x7F;
    if (first & 0x80) {
        const std::uint32_t second = in.U8();
        length |= std::size_t{second & 0x7F} << 7;
        if (second & 0x80)
            length |= std::size_t{in.U8()} << 14;
    }
    return length;
}

// Tight pixels of 32-bit formats are taken to be three bytes: the servers recorded here send
// depth 24 with 8-bit channels.
bool SkipTight(WireCursor& in, std::uint32_t width, std::uint32_t height, std::size_t pixel) {
    const std::size_t tightPixel = pixel == 4 ? 3 : pixel;
    // The high four bits of the control byte choose the compression; framing needs nothing from
    // the low bits.
    const std::uint32_t method = in.U8() >> 4;
    // Fill: a single pixel follows.
    if (method == 8) {
        in.Skip(tightPixel);
        return !in.Overrun();
    }
    // JPEG: a compact length, then that many bytes.
    if (method == 9) {
        in.Skip(TightLength(in));
        return !in.Overrun();
    }
    if (method > 7)
        throw std::runtime_error("cannot frame Tight compression " + std::to_string(method));
    // Bit 4 of the method says an explicit filter byte follows; otherwise filter 0 is used.
    const std::uint32_t filter = (method & 4) ? in.U8() : 0;
    std::size_t rowBytes = std::size_t{width} * tightPixel;
    if (filter == 1) {
        const std::size_t colours = std::size_t{in.U8()} + 1;
        in.Skip(colours * tightPixel);
        // Palette: the count byte holds colours minus one; two colours pack one bit per pixel with
        // rows padded to whole bytes, so a width of 10 takes (10 + 7) / 8 = 2 bytes a row, and
        // more colours take one byte per pixel.
        rowBytes = colours == 2 ? (std::size_t{width} + 7) / 8 : width;
    }
    const std::size_t rows = rowBytes * height;
    // Data under 12 bytes is sent as it is with no length; longer data has a compact length before
    // it.
    in.Skip(rows < 12 ? rows : TightLength(in));
    return !in.Overrun();
}

// Skips one rectangle's payload; false while the bytes end inside it.
bool SkipRectangle(WireCursor& in, int encoding, std::uint32_t width, std::uint32_t height,
                   std::size_t pixel) {
    switch (encoding) {
    case 0:
        in.Skip(std::size_t{width} * height * pixel);
        break;
    case 1:
        in.Skip(4);
        break;
    case 2:
        // RRE: background, then per sub-rectangle a pixel and four 16-bit values; CoRRE below uses
        // four 8-bit values.
        in.Skip(pixel + std::size_t{in.U32()} * (pixel + 8));
        break;
    case 4:
        in.Skip(pixel + std::size_t{in.U32()} * (pixel + 4));
        break;
    case 5:
        return SkipHextile(in, width, height, pixel);
    case 7:
        return SkipTight(in, width, height, pixel);
    case 16:
        // ZRLE: a 32-bit length, then that many bytes.
        in.Skip(in.U32());
        break;
    case DesktopSizeEncoding:
        break;
    default:
        // The length of any other encoding cannot be known, so framing stops here.
        throw std::runtime_error("cannot frame a rectangle of encoding " +
                                 std::to_string(encoding));
    }
    return !in.Overrun();
}

// Counts the update's rectangles; the cursor is overrun when the bytes end inside it.
void FrameUpdate(WireCursor& in, std::size_t pixel, MessageTally& tally) {
    // The padding byte after the type.
    in.Skip(1);
    const std::uint32_t count = in.U16();
    for (std::uint32_t i = 0; i < count && !in.Overrun(); ++i) {
        in.Skip(4); // x and y
        const std::uint32_t width = in.U16();
        const std::uint32_t height = in.U16();
        const int number = static_cast<std::int32_t>(in.U32());
        // Taken before the payload, so the difference afterwards counts payload bytes only,
        // without the 12-byte header.
        const std::size_t left = in.Remaining();
        // A short rectangle is not tallied; FrameServerMessage then sees the overrun and drops the
        // scratch counts.
        if (in.Overrun() || !SkipRectangle(in, number, width, height, pixel))
            return;
        const std::string name =
            number == DesktopSizeEncoding ? "desktop-size" : EncodingName(number);
        ++tally.rects[name];
        tally.rectPixels[name] += std::uint64_t{width} * height;
        tally.rectBytes[name] += left - in.Remaining();
    }
    // An update counts only when all its rectangles were present.
    if (!in.Overrun())
        ++tally.updates;
}

} // namespace

std::uint64_t MessageTally::TotalRectPixels() const {
    std::uint64_t total = 0;
    for (const auto& [name, pixels] : rectPixels)
        total += pixels;
    return total;
}

void MessageTally::Add(const MessageTally& other) {
    updates += other.updates;
    // Names missing from this tally start at zero through operator[].
    for (const auto& [name, n] : other.rects)
        rects[name] += n;
    for (const auto& [name, n] : other.rectPixels)
        rectPixels[name] += n;
    for (const auto& [name, n] : other.rectBytes)
        rectBytes[name] += n;
    bells += other.bells;
    cutTexts += other.cutTexts;
    colourMaps += other.colourMaps;
}

std::optional<std::size_t> FrameServerMessage(std::span<const std::uint8_t> bytes,
                                              int bytesPerPixel, MessageTally& tally) {
    WireCursor in(bytes.data(), bytes.size());
    const std::uint32_t type = in.U8();
    // Empty bytes give nothing.
    if (in.Overrun())
        return std::nullopt;
    // Scratch counts, so an incomplete message leaves the caller's tally unchanged.
    MessageTally counted;
    switch (type) {
    case 0:
        FrameUpdate(in, static_cast<std::size_t>(bytesPerPixel), counted);
        break;
    case 1:
        // SetColourMapEntries: padding and first colour in 3 bytes, then a count of six-byte
        // entries.
        in.Skip(3);
        in.Skip(std::size_t{in.U16()} * 6);
        ++counted.colourMaps;
        break;
    case 2:
        ++counted.bells;
        break;
    case 3:
        // ServerCutText: 3 padding bytes, then a 32-bit length and the text.
        in.Skip(3);
        in.Skip(in.U32());
        ++counted.cutTexts;
        break;
    default:
        throw std::runtime_error("cannot frame a server message of type " + std::to_string(type));
    }
    if (in.Overrun())
        return std::nullopt;
    tally.Add(counted);
    // The bytes consumed, the message's whole length.
    return bytes.size() - in.Remaining();
}

std::size_t WholeMessagesLength(std::span<const std::uint8_t> bytes, int bytesPerPixel,
                                MessageTally& tally) {
    std::size_t at = 0;
    // Stops at the first incomplete message: two whole messages and half a third give the first
    // two's length, and empty bytes give 0.
    while (const auto length = FrameServerMessage(bytes.subspan(at), bytesPerPixel, tally))
        at += *length;
    return at;
}

} // namespace corvex::support
