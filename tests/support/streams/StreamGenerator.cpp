/*
 * Builds synthetic streams of FramebufferUpdate messages from a SyntheticDesktop, with each
 * rendering packed into the stream's pixel format and encoded by the rectangle encoders. For
 * copyrect one full frame is followed by scroll updates that copy the upper area and send the
 * exposed strip; for the rest, whole frames at successive desktop times are sent until the stream
 * holds enough bytes or a frame limit is reached. UpdateWriter appends to the stream's bytes while
 * summing rectangle pixels, and the last image sent, converted back to RGB, becomes the expected
 * final frame.
 */
#include "streams/StreamGenerator.h"

#include "streams/PixelImage.h"
#include "streams/RectEncoders.h"
#include "streams/SyntheticDesktop.h"
#include "wire/ByteWriter.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace corvex::support {

namespace {

// Full-frame streams run until they hold enough bytes, within these bounds.
constexpr int MinFullFrames = 4;
constexpr int MaxFullFrames = 32;
constexpr int ScrollUpdates = 24;
constexpr int ScrollStep = 45;
// Bands keep each rectangle at or under this many pixels.
constexpr int MaxRectPixels = 65536;
// Blocks stay below 255 so CoRRE's one-byte fields hold them.
constexpr int CoRreBlock = 48;

using RectWriter = std::function<void(const PixelImage&, const Rect&, ByteWriter&)>;

// Cuts an area into full-width bands of at most MaxRectPixels, or into blocks.
std::vector<Rect> Cut(const Rect& area, int blockW, int blockH) {
    std::vector<Rect> rects;
    for (int y = area.y; y < area.y + area.h; y += blockH) {
        for (int x = area.x; x < area.x + area.w; x += blockW)
            rects.push_back({x, y, std::min(blockW, area.x + area.w - x),
                             std::min(blockH, area.y + area.h - y)});
    }
    return rects;
}

std::vector<Rect> Bands(const Rect& area) {
    // Band height is the rows that fit under MaxRectPixels, at least one: a width of 1024 gives
    // 64-row bands.
    return Cut(area, area.w, std::max(1, MaxRectPixels / area.w));
}

class UpdateWriter {
public:
    explicit UpdateWriter(Stream& stream) : stream_(stream), out_(stream.bytes) {}

    // Type 0 and a padding byte, then the count, which must equal the rectangles written after it.
    void Begin(std::size_t rects) {
        out_.U8(0);
        out_.U8(0);
        out_.U16(static_cast<std::uint32_t>(rects));
    }
    void Rects(const PixelImage& image, const std::vector<Rect>& rects, const RectWriter& write) {
        for (const Rect& rect : rects) {
            write(image, rect, out_);
            stream_.rectPixels += static_cast<std::uint64_t>(rect.w) * rect.h;
        }
    }
    void Copy(const Rect& rect, int srcX, int srcY) {
        WriteCopyRect(rect, srcX, srcY, out_);
        stream_.rectPixels += static_cast<std::uint64_t>(rect.w) * rect.h;
    }

private:
    Stream& stream_;
    ByteWriter out_;
};

// Each RGB value is packed into the format, so the image holds what the server would send.
PixelImage Quantised(const std::vector<std::uint32_t>& rgb, int width, int height,
                     const StreamFormat& format) {
    PixelImage image{width, height, std::vector<std::uint32_t>(rgb.size())};
    std::transform(rgb.begin(), rgb.end(), image.values.begin(),
                   [&](std::uint32_t c) { return format.Pack(c); });
    return image;
}

// Binds the pixel size so each encoder fits RectWriter; copyrect streams send their full frame and
// strips as Raw.
RectWriter WriterFor(const std::string& encoding, int bytesPerPixel) {
    const auto bind = [bytesPerPixel](auto write) -> RectWriter {
        return [=](const PixelImage& image, const Rect& rect, ByteWriter& out) {
            write(image, rect, bytesPerPixel, out);
        };
    };
    if (encoding == "raw" || encoding == "copyrect")
        return bind(WriteRawRect);
    if (encoding == "rre")
        return bind(WriteRreRect);
    if (encoding == "corre")
        return bind(WriteCoRreRect);
    if (encoding == "hextile")
        return bind(WriteHextileRect);
    throw std::invalid_argument("no generator for encoding " + encoding);
}

} // namespace

std::vector<std::string> GeneratedEncodings() {
    return {"raw", "copyrect", "rre", "corre", "hextile"};
}

Stream GenerateStream(const std::string& encoding, const StreamFormat& format, int width,
                      int height, std::size_t enoughBytes) {
    Stream stream;
    // For example "gen-hextile-8".
    stream.name = "gen-" + encoding + "-" + std::to_string(format.bitsPerPixel);
    stream.encoding = encoding;
    stream.width = width;
    stream.height = height;
    stream.format = format;
    const RectWriter write = WriterFor(encoding, format.BytesPerPixel());
    const SyntheticDesktop desktop(width, height);
    const Rect screen{0, 0, width, height};
    UpdateWriter update(stream);
    PixelImage image;
    if (encoding == "copyrect") {
        image = Quantised(desktop.Render(0, 0), width, height, format);
        const std::vector<Rect> bands = Bands(screen);
        update.Begin(bands.size());
        update.Rects(image, bands, write);
        for (int step = 1; step <= ScrollUpdates; ++step) {
            // Each step renders with the second argument advanced by ScrollStep.
            image = Quantised(desktop.Render(0, step * ScrollStep), width, height, format);
            const std::vector<Rect> strip = Bands({0, height - ScrollStep, width, ScrollStep});
            update.Begin(1 + strip.size());
            // Content at row ScrollStep moves to row 0, leaving the bottom ScrollStep rows to be
            // sent as the strip.
            update.Copy({0, 0, width, height - ScrollStep}, 0, ScrollStep);
            update.Rects(image, strip, write);
        }
    } else {
        const std::vector<Rect> rects =
            encoding == "corre" ? Cut(screen, CoRreBlock, CoRreBlock) : Bands(screen);
        // At least MinFullFrames frames, then more while the bytes are short of enoughBytes, but
        // never more than MaxFullFrames.
        for (int t = 0;
             t < MinFullFrames || (t < MaxFullFrames && stream.bytes.size() < enoughBytes); ++t) {
            image = Quantised(desktop.Render(t, 0), width, height, format);
            update.Begin(rects.size());
            update.Rects(image, rects, write);
        }
    }
    // The final frame comes from the last image through ToRgb, the viewer's conversion, so it is
    // what a viewer shows rather than the desktop's RGB.
    stream.finalFrame.width = width;
    stream.finalFrame.height = height;
    stream.finalFrame.pixels.resize(image.values.size());
    std::transform(image.values.begin(), image.values.end(), stream.finalFrame.pixels.begin(),
                   [&](std::uint32_t v) { return format.ToRgb(v); });
    return stream;
}

} // namespace corvex::support
