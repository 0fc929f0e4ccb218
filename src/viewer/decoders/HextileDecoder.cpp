/*
 * Decodes one Hextile rectangle a tile at a time, with hextileState_ choosing the next step: the
 * mask byte, then the tile body (raw pixels, or colours and a sub-rectangle count), then the
 * sub-rectangles. Each step checks that all its bytes are buffered before it consumes any, so a
 * NeedMoreData step can simply be retried. NextTile moves left to right and then down a row, and
 * it returns RectDone after the bottom-right tile. The background and foreground colours are kept
 * between tiles, because a mask can leave either one out.
 */
#include "viewer/decoders/HextileDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/CornerFills.h"

#include <algorithm>

namespace corvex::viewer {

namespace {
// Tiles in the last column or row can be narrower than this. For example, a rectangle 40 wide
// gives tiles 16, 16 and 8 wide.
constexpr int TileSize = 16;
}

void HextileDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    // A zero or negative size counts as empty, so no mask byte is ever read for it.
    empty_ = rect.w <= 0 || rect.h <= 0;
    tileX_ = rect.x;
    tileY_ = rect.y;
    hextileState_ = AwaitingMask;
}

DecodeStep HextileDecoder::Decode(DecodeContext& ctx) {
    return empty_ ? RectDone : Step(ctx); // an empty rectangle has no tiles on the wire
}

DecodeStep HextileDecoder::DecodeBuffered(DecodeContext& ctx) {
    if (empty_) {
        return RectDone;
    }
    // Calls Step directly rather than the virtual Decode, because the empty check only needs to
    // run once.
    DecodeStep step = Step(ctx);
    while (step == Progress) {
        step = Step(ctx);
    }
    return step;
}

DecodeStep HextileDecoder::Step(DecodeContext& ctx) {
    switch (hextileState_) {
    case AwaitingMask:
        return DecodeMask(ctx);
    case AwaitingTileBody:
        return DecodeTileBody(ctx);
    // Reached only in the AwaitingSubrects state.
    default:
        return DecodeSubrects(ctx);
    }
}

DecodeStep HextileDecoder::DecodeMask(DecodeContext& ctx) {
    if (ctx.in.RecvCount() == 0) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    hextileMask_ = *ctx.in.Data();
    ctx.in.Consume(1);
    hextileState_ = AwaitingTileBody;
    return Progress;
}

namespace {

// A sub-rectangle's position and size, packed in two bytes relative to the tile's corner.
[[gnu::always_inline]] inline void FillPacked(const CornerFills& tile, const std::uint8_t* packed,
                                              std::uint32_t stored) {
    // Byte 0 holds x in its high nibble and y in its low nibble. Byte 1 holds w-1 and h-1 the same
    // way. For example, 0x35 0x21 gives x=3, y=5, w=3, h=2.
    tile.Fill(packed[0] >> 4, packed[0] & 15, (packed[1] >> 4) + 1, (packed[1] & 15) + 1, stored);
}

} // namespace

DecodeStep HextileDecoder::DecodeTileBody(DecodeContext& ctx) {
    // Clips the tile to the rectangle's far edges. With x=0 and w=40, the tile at tileX_=32 gets
    // width min(16, 8) = 8.
    tileW_ = std::min(TileSize, rect_.x + rect_.w - tileX_);
    tileH_ = std::min(TileSize, rect_.y + rect_.h - tileY_);
    const std::size_t bpp = ctx.pixels.BytesPerPixel();

    if (hextileMask_ & Raw) {
        // A raw tile is w x h pixels. For example, an 8 x 16 tile at 4 bytes per pixel is 512
        // bytes.
        const std::size_t size = static_cast<std::size_t>(tileW_) * tileH_ * bpp;
        if (ctx.in.RecvCount() < size) {
            ctx.awaited = size;
            return NeedMoreData;
        }
        ctx.pixels.DrawPixelBlock(ctx.frame, ctx.in.Data(), tileX_, tileY_, tileW_, tileH_);
        ctx.in.Consume(size);
        // This is set before NextTile, so the state is already AwaitingMask if the rectangle ends
        // here.
        hextileState_ = AwaitingMask;
        return NextTile();
    }

    const bool background = hextileMask_ & BackgroundSpecified;
    const bool foreground = hextileMask_ & ForegroundSpecified;
    const bool subrects = hextileMask_ & AnySubrects;
    // Counts the whole body before reading any of it. For example, a background plus
    // sub-rectangles at 4 bytes per pixel needs 4 + 0 + 1 = 5 bytes.
    const std::size_t needed = (background ? bpp : 0) + (foreground ? bpp : 0) + (subrects ? 1 : 0);
    if (ctx.in.RecvCount() < needed) {
        ctx.awaited = needed;
        return NeedMoreData;
    }
    const std::uint8_t* p = ctx.in.Data();
    if (background) {
        hextileBackground_ = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(p));
        p += bpp;
    }
    // Every non-raw tile is filled with the background, which is the last one sent if this mask
    // does not give one.
    CornerFills(ctx.frame, tileX_, tileY_, tileW_, tileH_)
        .FillAll(FrameBitmap::ToStored(hextileBackground_));
    if (foreground) {
        hextileForeground_ = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(p));
        p += bpp;
    }
    // The count byte comes after both colours.
    hextileSubrects_ = subrects ? *p : 0;
    ctx.in.Consume(needed);
    if (subrects) {
        hextileState_ = AwaitingSubrects;
        return Progress;
    }
    return NextTile();
}

DecodeStep HextileDecoder::DecodeSubrects(DecodeContext& ctx) {
    const bool coloured = hextileMask_ & SubrectsColoured;
    // Each sub-rectangle takes 2 position bytes, plus one pixel when coloured. For example, 3
    // coloured ones at 2 bytes per pixel need 12 bytes. A count of 0 needs nothing and goes
    // straight to the next tile.
    const std::size_t needed =
        ((coloured ? ctx.pixels.BytesPerPixel() : 0) + 2) * std::size_t{hextileSubrects_};
    if (ctx.in.RecvCount() < needed) {
        ctx.awaited = needed;
        return NeedMoreData;
    }
    const std::uint8_t* p = ctx.in.Data();
    const int count = hextileSubrects_;
    const CornerFills tile(ctx.frame, tileX_, tileY_, tileW_, tileH_);
    if (coloured) {
        ctx.pixels.WithStoredReader([&](const auto read) {
            // Each entry is the pixel first, then its two packed bytes, so the packed bytes sit
            // read.size past p.
            for (int i = 0; i < count; ++i, p += read.size + 2) {
                FillPacked(tile, p + read.size, read(p));
            }
            // Each coloured sub-rectangle's colour becomes the foreground; the last one stays.
            if (count > 0) {
                // p has moved one entry past the last one, so this steps back to that entry's
                // pixel.
                const std::uint8_t* last = p - read.size - 2;
                hextileForeground_ = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(last));
            }
        });
    } else {
        // Plain sub-rectangles all take the current foreground.
        const std::uint32_t stored = FrameBitmap::ToStored(hextileForeground_);
        for (int i = 0; i < count; ++i, p += 2) {
            FillPacked(tile, p, stored);
        }
    }
    ctx.in.Consume(needed);
    return NextTile();
}

DecodeStep HextileDecoder::NextTile() {
    const int rectRight = rect_.x + rect_.w;
    const int rectBottom = rect_.y + rect_.h;
    // Ends once the tile is in both the last column and the last row. With x=0 and w=32, right-16
    // = 16, so the tile at tileX_=16 is in the last column.
    if (tileX_ >= rectRight - TileSize && tileY_ >= rectBottom - TileSize) {
        return RectDone;
    }
    tileX_ += TileSize;
    // Past the right edge, the next tile starts a new row at the left edge.
    if (tileX_ >= rectRight) {
        tileY_ += TileSize;
        tileX_ = rect_.x;
        if (tileY_ >= rectBottom) {
            return RectDone;
        }
    }
    hextileState_ = AwaitingMask;
    return Progress;
}

} // namespace corvex::viewer
