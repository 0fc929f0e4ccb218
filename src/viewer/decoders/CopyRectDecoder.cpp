#include "viewer/decoders/CopyRectDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/ReceiveBuffer.h"

#include <string>

namespace corvex::viewer {

DecodeStep CopyRectDecoder::Decode(DecodeContext& ctx) {
    std::uint8_t source[4];
    if (!ctx.in.ReadBytes(source, sizeof source)) {
        ctx.awaited = sizeof source;
        return NeedMoreData;
    }
    const int srcX = ReadU16(source);
    const int srcY = ReadU16(source + 2);
    if (ctx.status) {
        ctx.status("CopyRect Codec:" + std::to_string(srcX) + "," + std::to_string(srcY));
    }
    ctx.frame.CopyRect(srcX, srcY, rect_.w, rect_.h, rect_.x, rect_.y);
    return RectDone;
}

} // namespace corvex::viewer
