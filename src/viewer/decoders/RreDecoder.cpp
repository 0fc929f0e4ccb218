/*
 * Decodes an RRE or CoRRE rectangle in two states. The header step reads the sub-rectangle count
 * and the background, and fills the whole rectangle. Each later step fills as many whole
 * sub-rectangles as are buffered, decreasing subrectsLeft_ until it reaches zero. The layout given
 * at construction decides whether positions and sizes are 16-bit or 8-bit fields.
 */
#include "viewer/decoders/RreDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/CornerFills.h"

#include <algorithm>

namespace corvex::viewer {

void RreDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    rreState_ = AwaitingHeader;
}

DecodeStep RreDecoder::Decode(DecodeContext& ctx) {
    return rreState_ == AwaitingHeader ? DecodeHeader(ctx) : DecodeSubrects(ctx);
}

DecodeStep RreDecoder::DecodeHeader(DecodeContext& ctx) {
    // A 4-byte count followed by one background pixel. For example, 8 bytes at 4 bytes per pixel.
    const std::size_t size = 4 + ctx.pixels.BytesPerPixel();
    auto header = ctx.in.Take(size);
    if (!header) {
        ctx.awaited = size;
        return NeedMoreData;
    }
    rreSubrectCount_ = header->U32();
    subrectsLeft_ = rreSubrectCount_;
    const std::uint32_t background =
        ctx.pixels.PixelToColor(ctx.pixels.ReadPixel(header->Bytes(ctx.pixels.BytesPerPixel())));
    ctx.frame.FillRect(rect_.x, rect_.y, rect_.x + rect_.w, rect_.y + rect_.h, background);
    // With no sub-rectangles, the background alone completes the rectangle.
    if (rreSubrectCount_ == 0) {
        return RectDone;
    }
    rreState_ = AwaitingSubrects;
    return Progress;
}

namespace {

// Each sub-rectangle: its pixel, then x, y, w, h as 16-bit (RRE) or 8-bit (CoRRE) fields.
template <bool Wide, class ReadStored>
void FillSubrects(const CornerFills& fills, const std::uint8_t* p, std::uint32_t count,
                  const ReadStored read) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = read(p);
        p += read.size;
        if constexpr (Wide) {
            // Each 16-bit field is 2 bytes, so the four fields use 8 bytes.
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
    // Each entry is one pixel plus the fields. For example, RRE at 4 bytes per pixel uses 4 + 8 =
    // 12 bytes, and CoRRE at 1 byte uses 5.
    const std::size_t each = static_cast<std::size_t>(ctx.pixels.BytesPerPixel()) + (wide ? 8 : 4);
    const std::uint32_t count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(ctx.in.RecvCount() / each, subrectsLeft_));
    if (count == 0) {
        ctx.awaited = each;
        return NeedMoreData;
    }
    const CornerFills fills(ctx.frame, rect_.x, rect_.y, rect_.w, rect_.h,
                            CornerFills::Offsets::Wrap16);
    const std::uint8_t* p = ctx.in.Data();
    ctx.pixels.WithStoredReader([&](const auto read) {
        if (wide) {
            FillSubrects<true>(fills, p, count, read);
        } else {
            FillSubrects<false>(fills, p, count, read);
        }
    });
    ctx.in.Consume(each * count);
    subrectsLeft_ -= count;
    // Progress while entries remain, so the next step picks them up.
    return subrectsLeft_ == 0 ? RectDone : Progress;
}

} // namespace corvex::viewer
