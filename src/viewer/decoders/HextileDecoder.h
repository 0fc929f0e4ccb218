#pragma once

#include "viewer/decoders/RectDecoder.h"

#include <cstdint>

namespace corvex::viewer {

// Hextile (encoding 5): 16 x 16 tiles, row by row, each raw pixels or a background with
// solid sub-rectangles. Three steps per tile: the subencoding mask, the tile body, the
// sub-rectangles; a step is taken only when all its bytes are buffered. Decode takes one
// step per call, DecodeBuffered all that are buffered. The background and foreground
// colours persist for the decoder's life, across tiles and rectangles.
class HextileDecoder final : public RectDecoder {
public:
    // Subencoding mask bits.
    static constexpr std::uint8_t Raw = 1;
    static constexpr std::uint8_t BackgroundSpecified = 2;
    static constexpr std::uint8_t ForegroundSpecified = 4;
    static constexpr std::uint8_t AnySubrects = 8;
    static constexpr std::uint8_t SubrectsColoured = 16;

    void Begin(const RectHeader& rect) override;
    DecodeStep Decode(DecodeContext& ctx) override;
    DecodeStep DecodeBuffered(DecodeContext& ctx) override;

    int TileX() const { return tileX_; }
    int TileY() const { return tileY_; }
    int TileW() const { return tileW_; }
    int TileH() const { return tileH_; }
    // HextileState values: what the next step awaits.
    static constexpr std::uint8_t AwaitingMask = 0;
    static constexpr std::uint8_t AwaitingTileBody = 1;
    static constexpr std::uint8_t AwaitingSubrects = 2;

    std::uint8_t HextileState() const { return hextileState_; }
    std::uint8_t HextileMask() const { return hextileMask_; }
    std::uint8_t HextileSubrects() const { return hextileSubrects_; }
    // Colour values (red low).
    std::uint32_t HextileBackground() const { return hextileBackground_; }
    std::uint32_t HextileForeground() const { return hextileForeground_; }

private:
    DecodeStep Step(DecodeContext& ctx);
    DecodeStep DecodeMask(DecodeContext& ctx);
    DecodeStep DecodeTileBody(DecodeContext& ctx);
    DecodeStep DecodeSubrects(DecodeContext& ctx);
    // Advances to the next tile; RectDone after the last one.
    DecodeStep NextTile();

    RectHeader rect_;
    bool empty_ = false;
    int tileX_ = 0;
    int tileY_ = 0;
    int tileW_ = 0;
    int tileH_ = 0;
    std::uint8_t hextileState_ = AwaitingMask;
    std::uint8_t hextileMask_ = 0;
    std::uint8_t hextileSubrects_ = 0;
    std::uint32_t hextileBackground_ = 0;
    std::uint32_t hextileForeground_ = 0;
};

} // namespace corvex::viewer
