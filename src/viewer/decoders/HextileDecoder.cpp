#include "viewer/decoders/HextileDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>

namespace corvex::viewer {

namespace {
constexpr int TileSize = 16;
}

void HextileDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    empty_ = rect.w <= 0 || rect.h <= 0;
    tileX_ = rect.x;
    tileY_ = rect.y;
    hextileState_ = 0;
}

DecodeStep HextileDecoder::Decode(DecodeContext& ctx) {
    return empty_ ? RectDone : Step(ctx); // an empty rectangle has no tiles on the wire
}

DecodeStep HextileDecoder::DecodeBuffered(DecodeContext& ctx) {
    if (empty_) {
        return RectDone;
    }
    DecodeStep step = Step(ctx);
    while (step == Progress) {
        step = Step(ctx);
    }
    return step;
}

DecodeStep HextileDecoder::Step(DecodeContext& ctx) {
    switch (hextileState_) {
    case 0:
        return DecodeMask(ctx);
    case 1:
        return DecodeTileBody(ctx);
    default:
        return DecodeSubrects(ctx);
    }
}

DecodeStep HextileDecoder::DecodeMask(DecodeContext& ctx) {
    if (!ctx.in.ReadBytes(&hextileMask_, 1)) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    hextileState_ = 1;
    return Progress;
}

DecodeStep HextileDecoder::DecodeTileBody(DecodeContext& ctx) {
    tileW_ = std::min(TileSize, rect_.x + rect_.w - tileX_);
    tileH_ = std::min(TileSize, rect_.y + rect_.h - tileY_);
    const std::size_t bpp = ctx.pixels.BytesPerPixel();

    if (hextileMask_ & Raw) {
        const std::size_t size = static_cast<std::size_t>(tileW_) * tileH_ * bpp;
        if (ctx.in.RecvCount() < size) {
            ctx.awaited = size;
            return NeedMoreData;
        }
        ctx.pixels.DrawPixelBlock(ctx.frame, ctx.in.Data(), tileX_, tileY_, tileW_, tileH_);
        ctx.in.Consume(size);
        hextileState_ = 0;
        return NextTile();
    }

    const bool background = hextileMask_ & BackgroundSpecified;
    const bool foreground = hextileMask_ & ForegroundSpecified;
    const bool subrects = hextileMask_ & AnySubrects;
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
    ctx.frame.FillRect(tileX_, tileY_, tileX_ + tileW_, tileY_ + tileH_, hextileBackground_);
    if (foreground) {
        hextileForeground_ = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(p));
        p += bpp;
    }
    hextileSubrects_ = subrects ? *p : 0;
    ctx.in.Consume(needed);
    if (subrects) {
        hextileState_ = 2;
        return Progress;
    }
    return NextTile();
}

DecodeStep HextileDecoder::DecodeSubrects(DecodeContext& ctx) {
    const std::size_t bpp = ctx.pixels.BytesPerPixel();
    const bool coloured = hextileMask_ & SubrectsColoured;
    const std::size_t needed = ((coloured ? bpp : 0) + 2) * hextileSubrects_;
    if (ctx.in.RecvCount() < needed) {
        ctx.awaited = needed;
        return NeedMoreData;
    }
    const std::uint8_t* p = ctx.in.Data();
    FrameBitmap& frame = ctx.frame;
    const int count = hextileSubrects_;
    const int tileX = tileX_, tileY = tileY_, tileW = tileW_, tileH = tileH_;
    const FrameBitmap::Area tile = frame.AreaAt(tileX, tileY, tileW, tileH);
    std::uint32_t stored = FrameBitmap::ToStored(hextileForeground_);
    const std::uint8_t* lastColour = nullptr;
    for (int i = 0; i < count; ++i) {
        if (coloured) {
            lastColour = p;
            stored = ctx.pixels.StoredPixel(ctx.pixels.ReadPixel(p));
            p += bpp;
        }
        const int x = p[0] >> 4;
        const int y = p[0] & 15;
        const int w = (p[1] >> 4) + 1;
        const int h = (p[1] & 15) + 1;
        p += 2;
        if (tile.Holds(x, y, w, h)) {
            tile.Fill(x, y, w, h, stored);
        } else {
            frame.FillStored(tileX + x, tileY + y, tileX + x + w, tileY + y + h, stored);
        }
    }
    // Each coloured sub-rectangle's colour becomes the foreground; the last one stays.
    if (lastColour) {
        hextileForeground_ = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(lastColour));
    }
    ctx.in.Consume(needed);
    return NextTile();
}

DecodeStep HextileDecoder::NextTile() {
    const int rectRight = rect_.x + rect_.w;
    const int rectBottom = rect_.y + rect_.h;
    if (tileX_ >= rectRight - TileSize && tileY_ >= rectBottom - TileSize) {
        return RectDone;
    }
    tileX_ += TileSize;
    if (tileX_ >= rectRight) {
        tileY_ += TileSize;
        tileX_ = rect_.x;
        if (tileY_ >= rectBottom) {
            return RectDone;
        }
    }
    hextileState_ = 0;
    return Progress;
}

} // namespace corvex::viewer
