/*
 * Turns a cursor pseudo-rectangle into a CursorShape. The first Decode call works out the payload
 * length and whether the shape is too large. A large shape is drained by Skip over as many calls
 * as it takes. A small one waits until its whole payload is buffered; Convert then reads it in
 * place, and only after that is it consumed. Begin must come before Decode for each rectangle.
 */
#include "viewer/decoders/CursorDecoder.h"

#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace corvex::viewer {

std::uint64_t CursorDecoder::PayloadSize(int bytesPerPixel, int w, int h) {
    const std::uint64_t width = static_cast<std::uint64_t>(w);
    const std::uint64_t height = static_cast<std::uint64_t>(h);
    // The 64-bit arithmetic keeps large sides from overflowing. For example, a 32 x 32 shape at 4
    // bytes per pixel needs 4096 pixel bytes plus 4 mask bytes for each of 32 rows, 4224 in all.
    return width * height * static_cast<std::uint64_t>(bytesPerPixel) + (width + 7) / 8 * height;
}

DecodeStep CursorDecoder::Decode(DecodeContext& ctx) {
    if (!started_) {
        started_ = true;
        remaining_ = PayloadSize(ctx.pixels.BytesPerPixel(), rect_.w, rect_.h);
        tooLarge_ = rect_.w > MaxSide || rect_.h > MaxSide;
        if (tooLarge_) {
            ctx.status("Cursor Shape Too Large, Skipped:" + std::to_string(rect_.w) + "x" +
                       std::to_string(rect_.h));
            // Returning Progress after the report makes the next call go straight to Skip.
            return Progress;
        }
    }
    if (tooLarge_)
        return Skip(ctx);
    // The whole payload must be buffered first, because Convert reads pixels and mask straight
    // from the buffer.
    if (ctx.in.RecvCount() < remaining_) {
        ctx.awaited = remaining_;
        return NeedMoreData;
    }
    Convert(ctx);
    ctx.in.Consume(static_cast<std::size_t>(remaining_));
    remaining_ = 0;
    return RectDone;
}

DecodeStep CursorDecoder::Skip(DecodeContext& ctx) {
    if (remaining_ == 0)
        return RectDone;
    if (ctx.in.RecvCount() == 0) {
        // Any single byte is enough for skipping to go on.
        ctx.awaited = 1;
        return NeedMoreData;
    }
    const std::uint64_t dropped = std::min<std::uint64_t>(remaining_, ctx.in.RecvCount());
    ctx.in.Consume(static_cast<std::size_t>(dropped));
    remaining_ -= dropped;
    return remaining_ == 0 ? RectDone : Progress;
}

void CursorDecoder::Convert(const DecodeContext& ctx) {
    CursorShape shape;
    // With a width or height of 0 the payload is 0 bytes, and the shape is a default CursorShape.
    if (rect_.w > 0 && rect_.h > 0) {
        shape.width = rect_.w;
        shape.height = rect_.h;
        // For example, a hot spot at x 40 on a 32-wide shape moves to 31.
        shape.hotX = std::min(rect_.x, rect_.w - 1);
        shape.hotY = std::min(rect_.y, rect_.h - 1);
        const auto width = static_cast<std::size_t>(rect_.w);
        const auto height = static_cast<std::size_t>(rect_.h);
        shape.argb.resize(width * height);
        const std::uint8_t* pixels = ctx.in.Data();
        const std::size_t maskRow = (width + 7) / 8;
        ctx.pixels.WithStoredReader([&](const auto& read) {
            // The mask starts right after all the pixels; their size comes from the reader chosen
            // for the format in force.
            const std::uint8_t* mask = pixels + width * height * read.size;
            for (std::size_t y = 0; y < height; ++y) {
                for (std::size_t x = 0; x < width; ++x) {
                    // Bit 7 of each mask byte is the leftmost pixel; for example, x = 9 reads byte
                    // 1 of the row, bit 6.
                    const bool visible = ((mask[y * maskRow + x / 8] >> (7 - x % 8)) & 1) != 0;
                    // Hidden pixels get 0, which is fully transparent in ARGB.
                    const std::size_t i = y * width + x;
                    // The stored layout is 0xFFRRGGBB: opaque ARGB.
                    shape.argb[i] = visible ? read(pixels + i * read.size) : 0;
                }
            }
        });
    }
    shape_ = std::move(shape);
}

} // namespace corvex::viewer
