/*
 * Drives a ZRLE rectangle one step per Decode call: the four-byte length, then either inflating
 * more compressed bytes into the window or decoding one tile from it, left to right and top to
 * bottom. The zlib stream and a broken state outlive each rectangle, and only ResetStream clears
 * them. A fault is recorded once and reported again on every later call.
 */
#include "viewer/decoders/ZrleDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/WireCursor.h"
#include "viewer/decoders/CompactPixel.h"
#include "viewer/decoders/ZrleTile.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

constexpr std::size_t LengthSize = 4;
// Inflated bytes held at most; at least twice the largest tile, so that a tile's bytes are
// always whole in the window when it is decoded.
constexpr std::size_t MinWindowSize = 64 * 1024;

constexpr const char* NotZlib = "ZRLE Data Corrupt!";
constexpr const char* CorruptTile = "ZRLE Tile Corrupt!";
constexpr const char* TooShort = "ZRLE Data Too Short!";
constexpr const char* TooLong = "ZRLE Data Too Long!";

} // namespace

ZrleDecoder::ZrleDecoder() : window_(MinWindowSize) {}

void ZrleDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    // A broken stream stays broken across rectangles until ResetStream.
    if (state_ != State::Broken) {
        state_ = State::AwaitingLength;
    }
    window_.Begin(0);
    tileX_ = rect.x;
    tileY_ = rect.y;
}

void ZrleDecoder::ResetStream() {
    zlib_.Reset();
    state_ = State::AwaitingLength;
    fault_ = nullptr;
    window_.Begin(0);
}

DecodeStep ZrleDecoder::Decode(DecodeContext& ctx) {
    if (state_ == State::AwaitingLength) {
        return ReadLength(ctx);
    }
    if (state_ == State::Broken) {
        ctx.fault = fault_;
        return Broken;
    }
    const std::size_t maxTile = MaxZrleTileBytes(CompactLayoutOf(ctx.pixels.Format()).size);
    // The largest tile depends on the pixel format in force, so room for two tiles is requested on
    // every step.
    window_.Reserve(2 * maxTile);
    if (TilesLeft()) {
        // A tile is decoded once the window holds at least the largest tile's bytes, so its bytes
        // are whole, or once nothing more will be inflated; otherwise more is inflated first.
        return Inflated() >= maxTile || window_.AllInflated() ? DecodeTile(ctx)
                                                              : InflateMore(ctx, maxTile);
    }
    if (Inflated() > 0) {
        // Every tile has been decoded, so inflated bytes left over mean the data is longer than
        // its tiles.
        return Break(ctx, TooLong);
    }
    // The rectangle ends only once all its compressed bytes are taken and inflated.
    return window_.AllInflated() ? RectDone : InflateMore(ctx, maxTile);
}

DecodeStep ZrleDecoder::ReadLength(DecodeContext& ctx) {
    auto length = ctx.in.Take(LengthSize);
    if (!length) {
        // Fewer than four bytes are buffered, so the caller is told how many it must wait for.
        ctx.awaited = LengthSize;
        return NeedMoreData;
    }
    window_.Begin(length->U32());
    state_ = State::Tiles;
    return Progress;
}

DecodeStep ZrleDecoder::InflateMore(DecodeContext& ctx, std::size_t maxTile) {
    const char* fault = nullptr;
    const DecodeStep step = window_.InflateMore(ctx, zlib_, maxTile, {NotZlib, TooLong}, fault);
    return step == Broken ? Break(ctx, fault) : step;
}

DecodeStep ZrleDecoder::DecodeTile(DecodeContext& ctx) {
    const int right = rect_.x + rect_.w;
    TileCanvas canvas;
    // Tiles at the right and bottom edges are cut to the rectangle: with w 100 from x 0, the
    // second tile is 36 wide.
    canvas.w = std::min(ZrleTileSize, right - tileX_);
    canvas.h = std::min(ZrleTileSize, rect_.y + rect_.h - tileY_);
    // Parts beyond the frame are left undrawn; a tile wholly outside it still has its bytes
    // parsed, so the window moves past them.
    canvas.visibleW = std::clamp(ctx.frame.Width() - tileX_, 0, canvas.w);
    canvas.visibleH = std::clamp(ctx.frame.Height() - tileY_, 0, canvas.h);
    if (canvas.visibleW > 0 && canvas.visibleH > 0) {
        canvas.origin = ctx.frame.Row(tileY_) + tileX_;
        // Stride is in bytes, while the canvas steps in 32-bit pixels.
        canvas.stride = ctx.frame.Stride() / 4;
    }
    const TileOutcome outcome = DecodeZrleTile(window_.Data(), Inflated(), canvas, ctx.pixels,
                                               CompactLayoutOf(ctx.pixels.Format()));
    if (outcome.result == TileOutcome::Short) {
        // Short while more is still to inflate means the tile needed more than the largest tile's
        // bytes, so the data is treated as corrupt.
        return Break(ctx, window_.AllInflated() ? TooShort : CorruptTile);
    }
    if (outcome.result == TileOutcome::Corrupt) {
        return Break(ctx, CorruptTile);
    }
    window_.Consume(outcome.consumed);
    tileX_ += ZrleTileSize;
    if (tileX_ >= right) {
        tileX_ = rect_.x;
        tileY_ += ZrleTileSize;
    }
    return Progress;
}

DecodeStep ZrleDecoder::Break(DecodeContext& ctx, const char* fault) {
    state_ = State::Broken;
    return Fault(ctx, fault, fault_);
}

} // namespace corvex::viewer
