/*
 * Decodes Tight rectangles as a state machine kept in state_. The control byte resets the zlib
 * streams it flags and chooses a solid fill, a JPEG image, or basic compression. Basic compression
 * may read a filter id and a palette, then reads rows that are either sent plain, for short data,
 * or deflated through one of four zlib streams and inflated through window_. The zlib streams last
 * across rectangles until a control byte or ResetStreams resets them. Once any step breaks, state_
 * stays Broken across Begin, and every call reports fault_ until ResetStreams.
 */
#include "viewer/decoders/TightDecoder.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/TightPixel.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

enum Method : std::uint8_t {
    // Methods 0-7 are the basic ones. Their low two bits choose the zlib stream, and bit 2 means a
    // filter id byte follows.
    LastBasic = 7, // 0-7: basic compression; bit 2 says a filter id follows, bits 0-1 the stream
    Fill = 8,
    Jpeg = 9,
};
constexpr std::uint8_t FilterIdFollows = 4;

// Filtered rows that take fewer bytes than this are sent as they are.
constexpr std::size_t MinDeflated = 12;
// The largest value a compact length can carry.
constexpr std::size_t MaxCompactLength = (std::size_t{1} << 22) - 1;
// Deflated bytes never exceed the rows by more than a stored block's five header bytes in every
// 16 KiB, and the stream's header, a flush and a few pending bits.
constexpr std::size_t MaxDeflatedBytes(std::size_t rows) {
    // For example, 65536 bytes of rows allow at most 65536 + 64 + 64 = 65664 deflated bytes.
    return rows + rows / 1024 + 64;
}
// A JFIF image's markers and tables, then at most 16 bytes for every pixel of the rectangle
// padded to whole 16 x 16 blocks.
std::size_t MaxJpegBytes(int w, int h) {
    // Rounds up to a multiple of 16. For example, 17 becomes 32.
    const auto padded = [](int n) { return (static_cast<std::size_t>(n) + 15) / 16 * 16; };
    // For example, a 16 x 16 rectangle allows 8192 + 16 x 256 = 12288 bytes.
    return 8192 + 16 * padded(w) * padded(h);
}
// Deflated rows are inflated into a window of this size, several of the widest rows.
constexpr std::size_t WindowSize = 64 * 1024;

constexpr const char* UnknownMethod = "Tight Compression Control Unknown!";
constexpr const char* UnknownFilter = "Tight Filter Unknown!";
constexpr const char* BadPaletteSize = "Tight Palette Size Invalid!";
constexpr const char* BadIndex = "Tight Palette Index Out Of Range!";
constexpr const char* TooWide = "Tight Rectangle Too Wide!";
constexpr const char* LengthTooLarge = "Tight Length Too Large!";
constexpr const char* NotZlib = "Tight Data Corrupt!";
constexpr const char* TooShort = "Tight Data Too Short!";
constexpr const char* TooLong = "Tight Data Too Long!";

std::uint32_t ReadTightPixel(const PixelConverter& pixels, const std::uint8_t* bytes) {
    std::uint32_t stored = 0;
    // Reads a single pixel through the reader chosen for the format.
    WithTightPixelReader(pixels, [&](const auto read) { stored = read(bytes); });
    return stored;
}

} // namespace

TightDecoder::TightDecoder() : window_(WindowSize) {}

void TightDecoder::Begin(const RectHeader& rect) {
    rect_ = rect;
    // A broken stream stays broken through new rectangle headers.
    if (state_ != State::Broken) {
        state_ = State::Control;
    }
}

void TightDecoder::ResetStreams() {
    for (InflateStream& zlib : zlib_) {
        zlib.Reset();
    }
    state_ = State::Control;
    fault_ = nullptr;
}

DecodeStep TightDecoder::Decode(DecodeContext& ctx) {
    switch (state_) {
    case State::Control:
        return ReadControl(ctx);
    case State::FillPixel:
        return ReadFill(ctx);
    case State::JpegLength:
        return ReadJpegLength(ctx);
    case State::JpegData:
        return DrawJpeg(ctx);
    case State::FilterId:
        return ReadFilterId(ctx);
    case State::Palette:
        return ReadPalette(ctx);
    case State::PlainRows:
        return ReadPlainRows(ctx);
    case State::DataLength:
        return ReadDataLength(ctx);
    case State::Rows:
        return InflatedRows(ctx);
    case State::Broken:
        break;
    }
    ctx.fault = fault_;
    return Broken;
}

DecodeStep TightDecoder::ReadControl(DecodeContext& ctx) {
    auto control = ctx.in.Take(1);
    if (!control) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    const std::uint8_t byte = control->U8();
    // Bits 0 to 3 reset streams 0 to 3, before the method in the high nibble is acted on.
    for (int i = 0; i < 4; ++i) {
        if ((byte >> i) & 1u) {
            zlib_[i].Reset();
        }
    }
    const std::uint8_t method = byte >> 4;
    if (method == Fill) {
        state_ = State::FillPixel;
        return Progress;
    }
    // JPEG is meant for 16 and 32 bits per pixel, but x11vnc sends it at 8 too: its colours
    // are shown as the format carries them.
    if (method == Jpeg) {
        state_ = State::JpegLength;
        return Progress;
    }
    if (method > LastBasic) {
        return Break(ctx, UnknownMethod);
    }
    if (rect_.w > MaxTightWidth) {
        return Break(ctx, TooWide);
    }
    // The low two bits choose the stream; this value stays fixed for the rows of this rectangle.
    stream_ = method & 3;
    if (method & FilterIdFollows) {
        state_ = State::FilterId;
        return Progress;
    }
    return StartRows(TightFilter::Copy, ctx);
}

DecodeStep TightDecoder::ReadFill(DecodeContext& ctx) {
    const auto size = static_cast<std::size_t>(TightPixelSize(ctx.pixels.Format()));
    if (ctx.in.RecvCount() < size) {
        ctx.awaited = size;
        return NeedMoreData;
    }
    const std::uint32_t stored = ReadTightPixel(ctx.pixels, ctx.in.Data());
    ctx.in.Consume(size);
    ctx.frame.FillStored(rect_.x, rect_.y, rect_.x + rect_.w, rect_.y + rect_.h, stored);
    return Done();
}

DecodeStep TightDecoder::ReadJpegLength(DecodeContext& ctx) {
    const DecodeStep step = ReadCompactLength(ctx, MaxJpegBytes(rect_.w, rect_.h), jpegLength_);
    if (step == Progress) {
        state_ = State::JpegData;
    }
    return step;
}

DecodeStep TightDecoder::DrawJpeg(DecodeContext& ctx) {
    // The whole image has to be buffered, because libjpeg reads it from memory in one pass.
    if (ctx.in.RecvCount() < jpegLength_) {
        ctx.awaited = jpegLength_;
        return NeedMoreData;
    }
    const char* fault = jpeg_.Draw(ctx.in.Data(), jpegLength_, rect_, ctx.frame, ctx.pixels);
    // Consumed even on a fault, because the decoder is then Broken anyway.
    ctx.in.Consume(jpegLength_);
    return fault != nullptr ? Break(ctx, fault) : Done();
}

DecodeStep TightDecoder::ReadFilterId(DecodeContext& ctx) {
    auto id = ctx.in.Take(1);
    if (!id) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    switch (id->U8()) {
    case static_cast<std::uint8_t>(TightFilter::Copy):
        return StartRows(TightFilter::Copy, ctx);
    case static_cast<std::uint8_t>(TightFilter::Palette):
        state_ = State::Palette;
        return Progress;
    case static_cast<std::uint8_t>(TightFilter::Gradient):
        // Gradient at 8 bits per pixel falls through to the unknown-filter fault.
        if (ctx.pixels.Format().bitsPerPixel == 8) {
            break;
        }
        return StartRows(TightFilter::Gradient, ctx);
    default:
        break;
    }
    return Break(ctx, UnknownFilter);
}

DecodeStep TightDecoder::ReadPalette(DecodeContext& ctx) {
    std::uint8_t sizeByte = 0;
    // Peeks without consuming, so the step is retried whole if the palette is not yet buffered.
    if (!ctx.in.PeekByte(sizeByte)) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    // The byte holds size-1, so sizes run from 1 to 256. A one-entry palette is rejected.
    const int size = sizeByte + 1;
    if (size < 2) {
        return Break(ctx, BadPaletteSize);
    }
    const auto pixelSize = static_cast<std::size_t>(TightPixelSize(ctx.pixels.Format()));
    // The size byte plus the entries. For example, 4 entries of 3 bytes make 13 bytes.
    const std::size_t bytes = 1 + static_cast<std::size_t>(size) * pixelSize;
    if (ctx.in.RecvCount() < bytes) {
        ctx.awaited = bytes;
        return NeedMoreData;
    }
    WithTightPixelReader(ctx.pixels, [&](const auto read) {
        const std::uint8_t* p = ctx.in.Data() + 1;
        for (int i = 0; i < size; ++i, p += read.size) {
            rows_.SetPaletteEntry(i, read(p));
        }
    });
    ctx.in.Consume(bytes);
    rows_.SetPaletteSize(size);
    return StartRows(TightFilter::Palette, ctx);
}

DecodeStep TightDecoder::StartRows(TightFilter filter, DecodeContext& ctx) {
    rows_.Start(filter, rect_.w, ctx.pixels);
    rowPixels_.resize(static_cast<std::size_t>(rect_.w));
    rowsDone_ = 0;
    const std::size_t bytes = rows_.Bytes(rect_.h);
    // A rectangle whose filtered rows take no bytes is complete with nothing more on the wire.
    if (bytes == 0) {
        return Done();
    }
    // Data under 12 bytes comes without a length and is not deflated.
    state_ = bytes < MinDeflated ? State::PlainRows : State::DataLength;
    return Progress;
}

DecodeStep TightDecoder::ReadPlainRows(DecodeContext& ctx) {
    const std::size_t bytes = rows_.Bytes(rect_.h);
    if (ctx.in.RecvCount() < bytes) {
        ctx.awaited = bytes;
        return NeedMoreData;
    }
    // Drawn from the buffer before consuming. A palette index out of range breaks the stream.
    if (!DrawRows(ctx.in.Data(), rect_.h, ctx)) {
        return Break(ctx, BadIndex);
    }
    ctx.in.Consume(bytes);
    return Done();
}

DecodeStep TightDecoder::ReadDataLength(DecodeContext& ctx) {
    std::size_t length = 0;
    // Limits the length to what deflating this many row bytes could produce.
    const DecodeStep step = ReadCompactLength(ctx, MaxDeflatedBytes(rows_.Bytes(rect_.h)), length);
    if (step == Progress) {
        window_.Begin(length);
        state_ = State::Rows;
    }
    return step;
}

DecodeStep TightDecoder::InflatedRows(DecodeContext& ctx) {
    const std::size_t rowBytes = rows_.RowBytes();
    // While rows remain, it draws the whole rows in the window. Once all rows are drawn, leftover
    // inflated bytes break the stream, and an empty, fully inflated window ends the rectangle.
    // Every other case inflates more.
    if (rowsDone_ < rect_.h) {
        const int whole = static_cast<int>(std::min<std::size_t>(
            window_.Inflated() / rowBytes, static_cast<std::size_t>(rect_.h - rowsDone_)));
        if (whole > 0) {
            if (!DrawRows(window_.Data(), whole, ctx)) {
                return Break(ctx, BadIndex);
            }
            window_.Consume(static_cast<std::size_t>(whole) * rowBytes);
            return Progress;
        }
        if (window_.AllInflated()) {
            // Every compressed byte is inflated, but no whole row is left.
            return Break(ctx, TooShort);
        }
    } else if (window_.Inflated() > 0) {
        return Break(ctx, TooLong);
    } else if (window_.AllInflated()) {
        return Done();
    }
    const char* fault = nullptr;
    const DecodeStep step =
        window_.InflateMore(ctx, zlib_[stream_], rowBytes, {NotZlib, TooLong}, fault);
    return step == Broken ? Break(ctx, fault) : step;
}

bool TightDecoder::DrawRows(const std::uint8_t* data, int count, DecodeContext& ctx) {
    FrameBitmap& frame = ctx.frame;
    // For example, a frame 100 wide with x=90 and w=20 shows 10 pixels per row.
    const int visibleW = std::clamp(frame.Width() - rect_.x, 0, rect_.w);
    for (int i = 0; i < count; ++i, ++rowsDone_, data += rows_.RowBytes()) {
        const int y = rect_.y + rowsDone_;
        std::uint32_t* const target =
            y < frame.Height() && visibleW > 0 ? frame.Row(y) + rect_.x : nullptr;
        // Whole rows go straight into the frame.
        std::uint32_t* const out =
            target != nullptr && visibleW == rect_.w ? target : rowPixels_.data();
        if (!rows_.Next(data, out)) {
            return false;
        }
        if (target != nullptr && out != target) {
            std::copy_n(rowPixels_.data(), visibleW, target);
        }
    }
    return true;
}

DecodeStep TightDecoder::ReadCompactLength(DecodeContext& ctx, std::size_t limit,
                                           std::size_t& length) {
    const std::uint8_t* p = ctx.in.Data();
    const std::size_t buffered = ctx.in.RecvCount();
    std::size_t size = 1;
    // Up to three bytes, where a set high bit in either of the first two means another byte
    // follows. The loop stops early if the next byte is not yet buffered, and then the check below
    // waits for it.
    while (size < 3 && size <= buffered && (p[size - 1] & 0x80u) != 0) {
        ++size;
    }
    if (buffered < size) {
        ctx.awaited = size;
        return NeedMoreData;
    }
    std::size_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The first two bytes give 7 bits each and the third gives all 8. For example, 0x90 0x01
        // gives 0x10 | (1 << 7) = 144.
        value |= std::size_t{i < 2 ? p[i] & 0x7Fu : p[i]} << (7 * i);
    }
    if (value > std::min(limit, MaxCompactLength)) {
        return Break(ctx, LengthTooLarge);
    }
    // Consumed only after the limit check, so an oversized length consumes nothing before the
    // stream breaks.
    ctx.in.Consume(size);
    length = value;
    return Progress;
}

DecodeStep TightDecoder::Done() {
    // The next rectangle starts with a control byte.
    state_ = State::Control;
    return RectDone;
}

DecodeStep TightDecoder::Break(DecodeContext& ctx, const char* fault) {
    // Broken is kept, so later calls to Decode report the same fault.
    state_ = State::Broken;
    return Fault(ctx, fault, fault_);
}

} // namespace corvex::viewer
