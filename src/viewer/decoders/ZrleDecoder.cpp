#include "viewer/decoders/ZrleDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/WireCursor.h"
#include "viewer/decoders/CompactPixel.h"
#include "viewer/decoders/ZrleTile.h"

#include <algorithm>
#include <cstring>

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
    if (state_ != State::Broken) {
        state_ = State::AwaitingLength;
    }
    compressedLeft_ = 0;
    allInflated_ = false;
    tileX_ = rect.x;
    tileY_ = rect.y;
    windowPos_ = windowEnd_ = 0;
}

void ZrleDecoder::ResetStream() {
    zlib_.Reset();
    state_ = State::AwaitingLength;
    fault_ = nullptr;
    windowPos_ = windowEnd_ = 0;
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
    if (window_.size() < 2 * maxTile) {
        window_.resize(2 * maxTile);
    }
    if (TilesLeft()) {
        return Inflated() >= maxTile || allInflated_ ? DecodeTile(ctx) : InflateMore(ctx, maxTile);
    }
    if (Inflated() > 0) {
        return Break(ctx, TooLong);
    }
    return allInflated_ ? RectDone : InflateMore(ctx, maxTile);
}

DecodeStep ZrleDecoder::ReadLength(DecodeContext& ctx) {
    auto length = ctx.in.Take(LengthSize);
    if (!length) {
        ctx.awaited = LengthSize;
        return NeedMoreData;
    }
    compressedLeft_ = length->U32();
    state_ = State::Tiles;
    return Progress;
}

DecodeStep ZrleDecoder::InflateMore(DecodeContext& ctx, std::size_t maxTile) {
    if (windowPos_ > 0 && window_.size() - windowEnd_ < maxTile) {
        std::memmove(window_.data(), window_.data() + windowPos_, Inflated());
        windowEnd_ -= windowPos_;
        windowPos_ = 0;
    }
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(ctx.in.RecvCount(), compressedLeft_));
    if (available == 0 && compressedLeft_ > 0) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    const std::size_t room = window_.size() - windowEnd_;
    const InflateStream::Result r =
        zlib_.Inflate(ctx.in.Data(), available, window_.data() + windowEnd_, room);
    if (r.failed) {
        return Break(ctx, NotZlib);
    }
    if (available > 0 && r.consumed == 0 && r.produced == 0) {
        return Break(ctx, TooLong); // bytes after the end of the zlib stream
    }
    ctx.in.Consume(r.consumed);
    compressedLeft_ -= r.consumed;
    windowEnd_ += r.produced;
    // With output room to spare, zlib holds back nothing of the input it has taken.
    allInflated_ = compressedLeft_ == 0 && r.produced < room;
    return Progress;
}

DecodeStep ZrleDecoder::DecodeTile(DecodeContext& ctx) {
    const int right = rect_.x + rect_.w;
    TileCanvas canvas;
    canvas.w = std::min(ZrleTileSize, right - tileX_);
    canvas.h = std::min(ZrleTileSize, rect_.y + rect_.h - tileY_);
    canvas.visibleW = std::clamp(ctx.frame.Width() - tileX_, 0, canvas.w);
    canvas.visibleH = std::clamp(ctx.frame.Height() - tileY_, 0, canvas.h);
    if (canvas.visibleW > 0 && canvas.visibleH > 0) {
        canvas.origin = ctx.frame.Row(tileY_) + tileX_;
        canvas.stride = ctx.frame.Stride() / 4;
    }
    const TileOutcome outcome = DecodeZrleTile(window_.data() + windowPos_, Inflated(), canvas,
                                               ctx.pixels, CompactLayoutOf(ctx.pixels.Format()));
    if (outcome.result == TileOutcome::Short) {
        return Break(ctx, allInflated_ ? TooShort : CorruptTile);
    }
    if (outcome.result == TileOutcome::Corrupt) {
        return Break(ctx, CorruptTile);
    }
    windowPos_ += outcome.consumed;
    if (windowPos_ == windowEnd_) {
        windowPos_ = windowEnd_ = 0;
    }
    tileX_ += ZrleTileSize;
    if (tileX_ >= right) {
        tileX_ = rect_.x;
        tileY_ += ZrleTileSize;
    }
    return Progress;
}

DecodeStep ZrleDecoder::Break(DecodeContext& ctx, const char* fault) {
    state_ = State::Broken;
    fault_ = fault;
    ctx.fault = fault;
    return Broken;
}

} // namespace corvex::viewer
