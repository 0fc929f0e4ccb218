#include "viewer/decoders/RreDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

namespace corvex::viewer {

void RreDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    rreState_ = 0;
}

DecodeStep RreDecoder::Decode(DecodeContext& ctx) {
    return rreState_ == 0 ? DecodeHeader(ctx) : DecodeSubrects(ctx);
}

DecodeStep RreDecoder::DecodeHeader(DecodeContext& ctx) {
    const std::size_t bpp = ctx.pixels.BytesPerPixel();
    if (ctx.in.RecvCount() < 4 + bpp) {
        ctx.awaited = 4 + bpp;
        return NeedMoreData;
    }
    const std::uint8_t* p = ctx.in.Data();
    rreSubrectCount_ = ReadU32(p);
    const std::uint32_t background = ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(p + 4));
    ctx.in.Consume(4 + bpp);
    ctx.frame.FillRect(rect_.x, rect_.y, rect_.x + rect_.w, rect_.y + rect_.h, background);
    if (rreSubrectCount_ == 0) {
        return RectDone;
    }
    rreState_ = 1;
    return Progress;
}

DecodeStep RreDecoder::DecodeSubrects(DecodeContext& ctx) {
    const std::size_t bpp = ctx.pixels.BytesPerPixel();
    const bool wide = layout_ == Layout::RRE;
    const std::uint64_t each = bpp + (wide ? 8 : 4);
    const std::uint64_t needed = each * rreSubrectCount_;
    if (ctx.in.RecvCount() < needed) {
        ctx.awaited = needed;
        return NeedMoreData;
    }
    const std::uint8_t* p = ctx.in.Data();
    FrameBitmap& frame = ctx.frame;
    const std::uint32_t count = rreSubrectCount_;
    const int rectX = rect_.x, rectY = rect_.y;
    const FrameBitmap::Area area = frame.AreaAt(rect_.x, rect_.y, rect_.w, rect_.h);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = ctx.pixels.StoredPixel(ctx.pixels.ReadPixel(p));
        p += bpp;
        int x, y, w, h;
        if (wide) {
            x = ReadU16(p), y = ReadU16(p + 2), w = ReadU16(p + 4), h = ReadU16(p + 6);
            p += 8;
        } else {
            x = p[0], y = p[1], w = p[2], h = p[3];
            p += 4;
        }
        if (area.Holds(x, y, w, h)) {
            area.Fill(x, y, w, h, stored);
        } else {
            // Positions wrap at 16 bits, as the header fields they are added to.
            const int left = static_cast<std::uint16_t>(rectX + x);
            const int top = static_cast<std::uint16_t>(rectY + y);
            frame.FillStored(left, top, left + w, top + h, stored);
        }
    }
    ctx.in.Consume(needed);
    return RectDone;
}

} // namespace corvex::viewer
