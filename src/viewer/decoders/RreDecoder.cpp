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

namespace {

// Fills the sub-rectangles of one rectangle, placed relative to its corner. Those that lie
// inside the rectangle (all but hostile ones) need no clipping; the rest are clipped to the
// frame, their positions wrapping at 16 bits as the header fields they are added to.
class RectFills {
public:
    RectFills(FrameBitmap& frame, const RectHeader& rect)
        : frame_(frame), area_(frame.AreaAt(rect.x, rect.y, rect.w, rect.h)), x_(rect.x),
          y_(rect.y) {}

    [[gnu::always_inline]] void Fill(int x, int y, int w, int h, std::uint32_t stored) const {
        if (area_.Holds(x, y, w, h)) {
            area_.Fill(x, y, w, h, stored);
        } else {
            const int left = static_cast<std::uint16_t>(x_ + x);
            const int top = static_cast<std::uint16_t>(y_ + y);
            frame_.FillStored(left, top, left + w, top + h, stored);
        }
    }

private:
    FrameBitmap& frame_;
    const FrameBitmap::Area area_;
    const int x_;
    const int y_;
};

// Each sub-rectangle: its pixel, then x, y, w, h as 16-bit (RRE) or 8-bit (CoRRE) fields.
template <bool Wide, class ReadStored>
void FillSubrects(const RectFills& fills, const std::uint8_t* p, std::uint32_t count,
                  const ReadStored read) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = read(p);
        p += read.size;
        if constexpr (Wide) {
            fills.Fill(ReadU16(p), ReadU16(p + 2), ReadU16(p + 4), ReadU16(p + 6), stored);
            p += 8;
        } else {
            fills.Fill(p[0], p[1], p[2], p[3], stored);
            p += 4;
        }
    }
}

} // namespace

DecodeStep RreDecoder::DecodeSubrects(DecodeContext& ctx) {
    const bool wide = layout_ == Layout::RRE;
    const std::uint64_t each = ctx.pixels.BytesPerPixel() + (wide ? 8 : 4);
    const std::uint64_t needed = each * rreSubrectCount_;
    if (ctx.in.RecvCount() < needed) {
        ctx.awaited = needed;
        return NeedMoreData;
    }
    const RectFills fills(ctx.frame, rect_);
    const std::uint8_t* p = ctx.in.Data();
    const std::uint32_t count = rreSubrectCount_;
    ctx.pixels.WithStoredReader([&](const auto read) {
        if (wide) {
            FillSubrects<true>(fills, p, count, read);
        } else {
            FillSubrects<false>(fills, p, count, read);
        }
    });
    ctx.in.Consume(needed);
    return RectDone;
}

} // namespace corvex::viewer
