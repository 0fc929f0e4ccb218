#pragma once

#include "viewer/decoders/CompactPixel.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

class PixelConverter;

// Where one tile's pixels go: a tile of w x h pixels whose top left visibleW x visibleH part
// is written, into rows of stored pixels `stride` pixels apart from `origin` on. Nothing
// outside the visible part is touched (origin may be null when that part is empty).
struct TileCanvas {
    std::uint32_t* origin = nullptr;
    std::ptrdiff_t stride = 0;
    int w = 0;
    int h = 0;
    int visibleW = 0;
    int visibleH = 0;
};

// What decoding one tile from inflated bytes gave.
struct TileOutcome {
    enum Result { Done, Short, Corrupt };
    Result result = Done;
    std::size_t consumed = 0; // with Done: the tile's byte count
};

// The side of a ZRLE tile.
inline constexpr int ZrleTileSize = 64;

// The most bytes one tile of up to 64 x 64 pixels can take, with compact pixels of the given
// size; a tile that has not ended within them is corrupt.
constexpr std::size_t MaxZrleTileBytes(int compactSize) {
    const std::size_t pixels = ZrleTileSize * ZrleTileSize;
    const std::size_t cp = static_cast<std::size_t>(compactSize);
    // A palette of up to 127 entries, then every pixel a run of its own, of a compact pixel
    // and a length byte, or of a palette index and a length byte.
    return 1 + 127 * cp + pixels * (cp + 2);
}

// Decodes the tile whose bytes start at `data` into the canvas. Short: the tile goes on past
// `size` bytes. Corrupt: an unknown subencoding, a palette index beyond the palette or a run
// beyond the tile. Nothing outside the canvas is written.
TileOutcome DecodeZrleTile(const std::uint8_t* data, std::size_t size, const TileCanvas& canvas,
                           const PixelConverter& pixels, const CompactPixelLayout& layout);

} // namespace corvex::viewer
