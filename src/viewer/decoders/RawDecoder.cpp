#include "viewer/decoders/RawDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

namespace corvex::viewer {

std::uint64_t RawDecoder::RawDataSize(int bitsPerPixel, int w, int h) {
    const std::uint64_t bits = std::uint64_t(bitsPerPixel) * std::uint64_t(w) * std::uint64_t(h);
    const std::uint64_t whole = bits / 8;
    const std::uint64_t rest = bits % 8;
    const bool roundUp = rest > 4 || (rest == 4 && whole % 2 == 1);
    return roundUp ? whole + 1 : whole;
}

DecodeStep RawDecoder::Decode(DecodeContext& ctx) {
    const std::uint64_t size = RawDataSize(ctx.pixels.Format().bitsPerPixel, rect_.w, rect_.h);
    if (ctx.in.RecvCount() < size) {
        ctx.awaited = size;
        return NeedMoreData;
    }
    ctx.pixels.DrawPixelBlock(ctx.frame, ctx.in.Data(), rect_.x, rect_.y, rect_.w, rect_.h);
    ctx.in.Consume(size);
    return RectDone;
}

} // namespace corvex::viewer
