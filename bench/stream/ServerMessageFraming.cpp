/*
 * Finds where RFB server-to-client messages end in a byte buffer and counts them, reading only
 * headers and lengths and never decoding pixels. FrameServerMessage walks one message with a
 * bounds-checked Cursor. A message that runs past the buffer gives nullopt and adds nothing to the
 * caller's tally, because counts go to a local MessageTally that is merged only when the message
 * is whole. WholeMessagesLength repeats this across the buffer. A message type or rectangle
 * encoding it cannot size throws.
 */
#include "stream/ServerMessageFraming.h"

#include "stream/Stream.h"

#include <stdexcept>

namespace corvex::bench {

namespace {

constexpr int DesktopSizeEncoding = -223;

// Reads big-endian fields from a span; every read is checked against its end.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Cannot underflow: at_ only moves after a successful Has, so it never passes the span's size.
    bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::size_t At() const { return at_; }
    bool Skip(std::size_t n) {
        if (!Has(n))
            return false;
        at_ += n;
        return true;
    }
    bool U8(std::uint32_t& v) { return Read(1, v); }
    bool U16(std::uint32_t& v) { return Read(2, v); }
    bool U32(std::uint32_t& v) { return Read(4, v); }

private:
    bool Read(std::size_t n, std::uint32_t& v) {
        if (!Has(n))
            return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | bytes_[at_ + i];
        at_ += n;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool SkipHextile(Cursor& in, std::uint32_t width, std::uint32_t height, std::size_t pixel) {
    // Tiles run left to right and top to bottom, 16 by 16, with narrower edge tiles: a width of
    // 1000 gives 62 full tiles and one 8 wide.
    for (std::uint32_t ty = 0; ty < height; ty += 16) {
        const std::uint32_t th = height - ty < 16 ? height - ty : 16;
        for (std::uint32_t tx = 0; tx < width; tx += 16) {
            const std::uint32_t tw = width - tx < 16 ? width - tx : 16;
            std::uint32_t mask = 0;
            if (!in.U8(mask))
                return false;
            // Mask bit 1 marks a raw tile of tw * th pixels, and the other bits are not looked at.
            if (mask & 1) {
                if (!in.Skip(std::size_t{tw} * th * pixel))
                    return false;
                continue;
            }
            const std::size_t colours = ((mask & 2) ? pixel : 0) + ((mask & 4) ? pixel : 0);
            if (!in.Skip(colours))
                return false;
            if (mask & 8) {
                std::uint32_t count = 0;
                // Bit 8 brings a one-byte subrectangle count. Each subrectangle is 2 bytes of
                // position and size, plus a pixel when bit 16 is set, so 3 coloured ones at 4
                // bytes per pixel take 18 bytes.
                if (!in.U8(count) || !in.Skip(count * ((mask & 16) ? pixel + 2 : 2)))
                    return false;
            }
        }
    }
    return true;
}

// Skips one rectangle's payload; false while the bytes end inside it.
bool SkipRectangle(Cursor& in, int encoding, std::uint32_t width, std::uint32_t height,
                   std::size_t pixel) {
    std::uint32_t count = 0;
    switch (encoding) {
    case 0:
        return in.Skip(std::size_t{width} * height * pixel);
    case 1:
        return in.Skip(4);
    case 2:
        // RRE is a count, a background pixel, then a pixel and four U16 fields per subrectangle:
        // count 2 at 1 byte per pixel is 1 + 2 * 9 = 19 bytes.
        return in.U32(count) && in.Skip(pixel + std::size_t{count} * (pixel + 8));
    case 4:
        // CoRRE's subrectangle fields are one byte each, hence pixel + 4.
        return in.U32(count) && in.Skip(pixel + std::size_t{count} * (pixel + 4));
    case 5:
        return SkipHextile(in, width, height, pixel);
    case 16:
        return in.U32(count) && in.Skip(count);
    case DesktopSizeEncoding:
        return true;
    default:
        throw std::runtime_error("cannot frame a rectangle of encoding " +
                                 std::to_string(encoding));
    }
}

bool FrameUpdate(Cursor& in, std::size_t pixel, MessageTally& tally) {
    std::uint32_t count = 0;
    if (!in.Skip(1) || !in.U16(count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t x = 0, y = 0, width = 0, height = 0, encoding = 0;
        if (!in.U16(x) || !in.U16(y) || !in.U16(width) || !in.U16(height) || !in.U32(encoding))
            return false;
        // Read as signed so that negative pseudo-encodings such as -223 match.
        const int number = static_cast<std::int32_t>(encoding);
        const std::size_t start = in.At();
        if (!SkipRectangle(in, number, width, height, pixel))
            return false;
        const std::string name =
            number == DesktopSizeEncoding ? "desktop-size" : EncodingName(number);
        ++tally.rects[name];
        tally.rectPixels[name] += std::uint64_t{width} * height;
        // rectBytes counts only the payload after the 12-byte rectangle header.
        tally.rectBytes[name] += in.At() - start;
    }
    ++tally.updates;
    return true;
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
    Cursor in(bytes);
    std::uint32_t type = 0;
    if (!in.U8(type))
        return std::nullopt;
    // A partial message is framed again once more bytes arrive, so its counts must not reach tally
    // before then.
    MessageTally counted;
    std::uint32_t length = 0;
    bool whole = false;
    switch (type) {
    case 0:
        whole = FrameUpdate(in, static_cast<std::size_t>(bytesPerPixel), counted);
        break;
    case 1:
        // Padding and the first-colour field take 3 bytes, then each of length entries is three
        // U16 values.
        whole = in.Skip(3) && in.U16(length) && in.Skip(std::size_t{length} * 6);
        ++counted.colourMaps;
        break;
    case 2:
        whole = true;
        ++counted.bells;
        break;
    case 3:
        whole = in.Skip(3) && in.U32(length) && in.Skip(length);
        ++counted.cutTexts;
        break;
    default:
        throw std::runtime_error("cannot frame a server message of type " + std::to_string(type));
    }
    if (!whole)
        return std::nullopt;
    tally.Add(counted);
    // At() is the whole message's length, type byte included.
    return in.At();
}

std::size_t WholeMessagesLength(std::span<const std::uint8_t> bytes, int bytesPerPixel,
                                MessageTally& tally) {
    std::size_t at = 0;
    // Stops at the first incomplete message: a whole bell followed by half an update returns 1.
    while (const auto length = FrameServerMessage(bytes.subspan(at), bytesPerPixel, tally))
        at += *length;
    return at;
}

} // namespace corvex::bench
