/*
 * Writes single RFB rectangles, a header and its payload, from a PixelImage into a ByteWriter for
 * Raw, CopyRect, RRE, CoRRE and Hextile. RRE and CoRRE share one routine: it takes the most
 * frequent value as background, looks for sub-rectangles of the other values up to a cap derived
 * from the raw size, and writes Raw instead when that would be larger. Hextile walks 16 x 16 tiles
 * left to right, top to bottom, carrying a TileColours record between them so that a tile states
 * its background and foreground only when they differ from what a decoder already holds.
 */
#include "streams/RectEncoders.h"

#include "streams/Subrects.h"

#include <algorithm>
#include <cstdint>

namespace corvex::support {

namespace {

// RFB encoding numbers as written into each rectangle header.
enum Encoding : std::uint32_t { Raw = 0, CopyRect = 1, Rre = 2, CoRre = 4, Hextile = 5 };

// The 12-byte header: x, y, width and height as 16-bit values, then the encoding as a 32-bit
// value.
void WriteHeader(const Rect& rect, Encoding encoding, ByteWriter& out) {
    out.U16(static_cast<std::uint32_t>(rect.x));
    out.U16(static_cast<std::uint32_t>(rect.y));
    out.U16(static_cast<std::uint32_t>(rect.w));
    out.U16(static_cast<std::uint32_t>(rect.h));
    out.U32(encoding);
}

// Row by row, left to right, as Raw rectangles and raw Hextile tiles lay out pixels.
void WritePixels(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out) {
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        for (int x = rect.x; x < rect.x + rect.w; ++x)
            out.Pixel(image.At(x, y), bytesPerPixel);
    }
}

void WriteRunLengthRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, bool compact,
                        ByteWriter& out) {
    // For a 100 x 10 rectangle at 4 bytes per pixel: 4000 raw bytes, and each sub-rectangle costs
    // 4 + 8 = 12 bytes in RRE or 4 + 4 = 8 in CoRRE.
    const std::size_t rawBytes = static_cast<std::size_t>(rect.w) * rect.h * bytesPerPixel;
    const std::size_t perSubrect = static_cast<std::size_t>(bytesPerPixel) + (compact ? 4 : 8);
    const std::uint32_t background = MostFrequentValue(image, rect);
    // The cap is one more than the sub-rectangles the raw size could hold (4000 / 12 + 1 = 334
    // above), enough to show that the encoded form loses without finding all of them.
    const std::vector<Subrect> subrects =
        FindSubrects(image, rect, background, rawBytes / perSubrect + 1);
    // Count, background and sub-rectangles against the raw pixels; when larger, the header written
    // says Raw, not RRE or CoRRE.
    if (4 + bytesPerPixel + subrects.size() * perSubrect > rawBytes) {
        WriteRawRect(image, rect, bytesPerPixel, out);
        return;
    }
    WriteHeader(rect, compact ? CoRre : Rre, out);
    out.U32(static_cast<std::uint32_t>(subrects.size()));
    out.Pixel(background, bytesPerPixel);
    for (const Subrect& s : subrects) {
        out.Pixel(s.value, bytesPerPixel);
        // One byte per coordinate here, two in RRE.
        if (compact) {
            out.U8(static_cast<std::uint32_t>(s.x));
            out.U8(static_cast<std::uint32_t>(s.y));
            out.U8(static_cast<std::uint32_t>(s.w));
            out.U8(static_cast<std::uint32_t>(s.h));
        } else {
            out.U16(static_cast<std::uint32_t>(s.x));
            out.U16(static_cast<std::uint32_t>(s.y));
            out.U16(static_cast<std::uint32_t>(s.w));
            out.U16(static_cast<std::uint32_t>(s.h));
        }
    }
}

// Flag bits of a Hextile tile's first byte.
enum TileMask : std::uint32_t {
    RawTile = 1,
    BackgroundSpecified = 2,
    ForegroundSpecified = 4,
    AnySubrects = 8,
    SubrectsColoured = 16,
};

// The colours a decoder still holds from earlier tiles of the same rectangle. Raw tiles and
// coloured sub-rectangles leave them unknown, so the next tile states them again.
struct TileColours {
    bool backgroundKnown = false;
    std::uint32_t background = 0;
    bool foregroundKnown = false;
    std::uint32_t foreground = 0;
};

// Writes one tile and leaves held as a decoder would hold it after this tile.
void WriteTile(const PixelImage& image, const Rect& tile, int bytesPerPixel, TileColours& held,
               ByteWriter& out) {
    const std::uint32_t background = MostFrequentValue(image, tile);
    const std::vector<Subrect> subrects = FindSubrects(image, tile, background, 255);
    const bool newBackground = !held.backgroundKnown || held.background != background;
    // True also when there are no sub-rectangles; when true, all share one foreground and carry no
    // colour of their own.
    const bool twoColours = std::all_of(subrects.begin(), subrects.end(), [&](const Subrect& s) {
        return s.value == subrects.front().value;
    });
    // The foreground is written only for a single-colour set whose colour differs from the held
    // one.
    const bool newForeground = !subrects.empty() && twoColours &&
                               (!held.foregroundKnown || held.foreground != subrects[0].value);
    // Mask byte, optional background and foreground, a count byte when there are sub-rectangles,
    // then two bytes each plus a pixel when coloured. Three coloured ones at 4 bytes with a new
    // background: 1 + 4 + 1 + 3 * 6 = 24, against 1 + 16 * 16 * 4 = 1025 raw.
    const std::size_t size = 1 + (newBackground ? bytesPerPixel : 0) +
                             (newForeground ? bytesPerPixel : 0) + (subrects.empty() ? 0 : 1) +
                             subrects.size() * (twoColours ? 2 : 2 + bytesPerPixel);
    const std::size_t rawSize = 1 + static_cast<std::size_t>(tile.w) * tile.h * bytesPerPixel;
    // A tie also goes raw, since size >= rawSize.
    if (subrects.size() > 255 || size >= rawSize) {
        out.U8(RawTile);
        WritePixels(image, tile, bytesPerPixel, out);
        // A decoder holds no colours after a raw tile, so the next tile must state both.
        held = TileColours{};
        return;
    }
    std::uint32_t mask = 0;
    if (newBackground)
        mask |= BackgroundSpecified;
    if (newForeground)
        mask |= ForegroundSpecified;
    if (!subrects.empty())
        mask |= AnySubrects;
    if (!subrects.empty() && !twoColours)
        mask |= SubrectsColoured;
    out.U8(mask);
    if (newBackground)
        out.Pixel(background, bytesPerPixel);
    if (newForeground)
        out.Pixel(subrects[0].value, bytesPerPixel);
    // The background is held whether it was written now or repeated from before.
    held.background = background;
    held.backgroundKnown = true;
    if (newForeground) {
        held.foreground = subrects[0].value;
        held.foregroundKnown = true;
    }
    if (subrects.empty())
        return;
    out.U8(static_cast<std::uint32_t>(subrects.size()));
    for (const Subrect& s : subrects) {
        if (!twoColours)
            out.Pixel(s.value, bytesPerPixel);
        // Position and size are packed as nibbles, size stored minus one so 1 to 16 fits; x = 3, y
        // = 5 gives 0x35.
        out.U8(static_cast<std::uint32_t>((s.x << 4) | s.y));
        out.U8(static_cast<std::uint32_t>(((s.w - 1) << 4) | (s.h - 1)));
    }
    // Coloured sub-rectangles leave the foreground unknown, so a later single-colour tile states
    // it again.
    if (!twoColours)
        held.foregroundKnown = false;
}

} // namespace

void WriteRawRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out) {
    WriteHeader(rect, Raw, out);
    WritePixels(image, rect, bytesPerPixel, out);
}

void WriteCopyRect(const Rect& rect, int srcX, int srcY, ByteWriter& out) {
    WriteHeader(rect, CopyRect, out);
    out.U16(static_cast<std::uint32_t>(srcX));
    out.U16(static_cast<std::uint32_t>(srcY));
}

void WriteRreRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out) {
    WriteRunLengthRect(image, rect, bytesPerPixel, false, out);
}

void WriteCoRreRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out) {
    WriteRunLengthRect(image, rect, bytesPerPixel, true, out);
}

void WriteHextileRect(const PixelImage& image, const Rect& rect, int bytesPerPixel,
                      ByteWriter& out) {
    WriteHeader(rect, Hextile, out);
    TileColours held;
    // Edge tiles are cut short; a width of 40 gives tiles 16, 16 and 8 wide.
    for (int y = rect.y; y < rect.y + rect.h; y += 16) {
        for (int x = rect.x; x < rect.x + rect.w; x += 16) {
            const Rect tile{x, y, std::min(16, rect.x + rect.w - x),
                            std::min(16, rect.y + rect.h - y)};
            WriteTile(image, tile, bytesPerPixel, held, out);
        }
    }
}

} // namespace corvex::support
