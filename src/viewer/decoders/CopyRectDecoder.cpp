/*
 * Decodes a CopyRect rectangle. It waits for the 4-byte source position, reports that position
 * when a status callback is set, and then copies the rectangle's area from there to the
 * rectangle's own position in the frame.
 */
#include "viewer/decoders/CopyRectDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/ReceiveBuffer.h"

#include <string>

namespace corvex::viewer {

DecodeStep CopyRectDecoder::Decode(DecodeContext& ctx) {
    constexpr std::size_t SourceSize = 4;
    auto source = ctx.in.Take(SourceSize);
    if (!source) {
        // awaited tells the caller how many buffered bytes to wait for before calling again.
        ctx.awaited = SourceSize;
        return NeedMoreData;
    }
    const int srcX = source->U16();
    const int srcY = source->U16();
    if (ctx.status) {
        ctx.status("CopyRect Codec:" + std::to_string(srcX) + "," + std::to_string(srcY));
    }
    ctx.frame.CopyRect(srcX, srcY, rect_.w, rect_.h, rect_.x, rect_.y);
    return RectDone;
}

} // namespace corvex::viewer
