/*
 * Draws a Raw rectangle in whole rows: it computes the row size once, then converts every full row
 * that is buffered, capped at the rows still missing.
 */
#include "viewer/decoders/RawDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>

namespace corvex::viewer {

std::uint64_t RawDecoder::RawDataSize(int bitsPerPixel, int w, int h) {
    const std::uint64_t bits = std::uint64_t(bitsPerPixel) * std::uint64_t(w) * std::uint64_t(h);
    const std::uint64_t whole = bits / 8;
    const std::uint64_t rest = bits % 8;
    // Rounds half to even. For example, 12 bits per pixel x 3 x 1 = 36 bits gives whole=4 and
    // rest=4; 4 is even, so 4 bytes. 12 x 1 x 1 = 12 bits gives whole=1, which is odd, so 2 bytes.
    const bool roundUp = rest > 4 || (rest == 4 && whole % 2 == 1);
    return roundUp ? whole + 1 : whole;
}

DecodeStep RawDecoder::Decode(DecodeContext& ctx) {
    if (rect_.w <= 0 || rect_.h <= 0) {
        return RectDone;
    }
    // Computed at the first step, because the pixel format only arrives with the context.
    if (rowBytes_ == 0) {
        rowBytes_ = RawDataSize(ctx.pixels.Format().bitsPerPixel, rect_.w, 1);
        if (rowBytes_ == 0) {
            return RectDone; // pixels of no bytes: nothing on the wire
        }
    }
    const std::uint64_t rowsBuffered = ctx.in.RecvCount() / rowBytes_;
    if (rowsBuffered == 0) {
        ctx.awaited = rowBytes_;
        return NeedMoreData;
    }
    // The cap keeps the step from taking bytes that follow the rectangle.
    const int rows = static_cast<int>(
        std::min<std::uint64_t>(rowsBuffered, static_cast<std::uint64_t>(rect_.h - rowsDone_)));
    ctx.pixels.DrawPixelBlock(ctx.frame, ctx.in.Data(), rect_.x, rect_.y + rowsDone_, rect_.w,
                              rows);
    ctx.in.Consume(static_cast<std::size_t>(rowBytes_ * static_cast<std::uint64_t>(rows)));
    rowsDone_ += rows;
    // Progress while rows remain, so the caller keeps stepping.
    return rowsDone_ == rect_.h ? RectDone : Progress;
}

} // namespace corvex::viewer
