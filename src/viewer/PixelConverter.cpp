/*
 * Converts packed pixel values into the colour form the frame bitmap stores. SetFormat must run
 * before any conversion. It caches the shifts, builds a scale table per channel and, for 8 and 16
 * bits per pixel, precomputes a colour table and a stored table covering every pixel value.
 * DrawPixelBlock and the header's readers index those tables directly. DrawPixelBlock clips a
 * block to the bitmap, picks one row loop per format, and copies 32-bit rows whole when their
 * bytes already match the stored layout.
 */
#include "viewer/PixelConverter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace corvex::viewer {

namespace {

// Field value 0..max to an 8-bit intensity; a maximum of 0 gives 0.
std::vector<std::uint8_t> ScaleTable(std::uint16_t max) {
    // Sized max + 1, so any field value masked by max is a valid index; with max 0 it holds a
    // single zero entry.
    std::vector<std::uint8_t> table(std::size_t{max} + 1, 0);
    if (max != 0) {
        for (std::uint32_t v = 0; v <= max; ++v) {
            // For example, max 7 and v 3 give 3 * 255 / 7 = 109, and v = max always gives 255. The
            // product stays below 2^32 for any 16-bit max.
            table[v] = static_cast<std::uint8_t>(v * 255u / max);
        }
    }
    return table;
}

std::uint32_t Load16(const std::uint8_t* p) {
    // Bytes are combined least significant first, whatever the host's byte order.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

std::uint32_t Load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

} // namespace

PixelConverter::PixelConverter(const PixelFormat& format) {
    SetFormat(format);
}

void PixelConverter::SetFormat(const PixelFormat& format) {
    format_ = format;
    bytesPerPixel_ = format.BytesPerPixel();
    // Masking keeps each shift below 32, so the shifts in ScaledColour and the 32-bit row loops
    // stay defined for any wire value.
    redShift_ = format.redShift & 31u;
    greenShift_ = format.greenShift & 31u;
    blueShift_ = format.blueShift & 31u;
    byteChannels_ = format.redMax == 255 && format.greenMax == 255 && format.blueMax == 255;
    red_ = ScaleTable(format.redMax);
    green_ = ScaleTable(format.greenMax);
    blue_ = ScaleTable(format.blueMax);
    colourTable_.clear();
    storedTable_.clear();
    if (format.bitsPerPixel == 8 || format.bitsPerPixel == 16) {
        // Holds 256 or 65536 entries, one per possible pixel value, so table lookups with a loaded
        // pixel never go out of range.
        std::vector<std::uint32_t> colours(std::size_t{1} << format.bitsPerPixel);
        for (std::uint32_t v = 0; v < colours.size(); ++v) {
            colours[v] = ScaledColour(v);
        }
        storedTable_.resize(colours.size());
        // ToStored runs once per table entry here, so the 8- and 16-bit paths do no per-pixel
        // colour work.
        std::transform(colours.begin(), colours.end(), storedTable_.begin(), FrameBitmap::ToStored);
        colourTable_ = std::move(colours);
    }
}

std::uint32_t PixelConverter::ScaledColour(std::uint32_t value) const {
    // Masking with each maximum keeps the index within that channel's table of max + 1 entries.
    return std::uint32_t{red_[(value >> redShift_) & format_.redMax]} |
           (std::uint32_t{green_[(value >> greenShift_) & format_.greenMax]} << 8) |
           (std::uint32_t{blue_[(value >> blueShift_) & format_.blueMax]} << 16);
}

void PixelConverter::DrawPixelBlock(FrameBitmap& frame, const std::uint8_t* data, int x, int y,
                                    int width, int height) const {
    const int bpp = format_.bitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 32) {
        return;
    }
    const int left = std::max(x, 0);
    // The 64-bit sum keeps x + width from overflowing before it is clipped to the bitmap width.
    const int right =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, frame.Width()));
    const int top = std::max(y, 0);
    const int bottom =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height, frame.Height()));
    if (left >= right || top >= bottom) {
        return;
    }
    const int count = right - left;
    // Source rows stay the full unclipped width apart. skipBytes steps past the pixels cut off at
    // the left; x = -3 at 2 bytes per pixel skips 6 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel_;
    const std::size_t skipBytes = static_cast<std::size_t>(left - x) * bytesPerPixel_;
    // The format is looked at once per block; each row is converted by a loop of its own.
    const auto eachRow = [&](auto convertRow) {
        // Rows above the bitmap are skipped by starting top - y rows into the data.
        const std::uint8_t* src = data + static_cast<std::size_t>(top - y) * rowBytes + skipBytes;
        for (int row = top; row < bottom; ++row, src += rowBytes) {
            convertRow(frame.Row(row) + left, src);
        }
    };
    const std::uint32_t* table = storedTable_.data();
    const std::uint8_t rs = redShift_;
    const std::uint8_t gs = greenShift_;
    const std::uint8_t bs = blueShift_;
    if (bpp == 8) {
        eachRow([=](std::uint32_t* dst, const std::uint8_t* src) {
            for (int i = 0; i < count; ++i) {
                dst[i] = table[src[i]];
            }
        });
    } else if (bpp == 16) {
        eachRow([=](std::uint32_t* dst, const std::uint8_t* src) {
            for (int i = 0; i < count; ++i) {
                dst[i] = table[Load16(src + 2 * i)];
            }
        });
    } else if (rs == 16 && gs == 8 && bs == 0 && std::endian::native == std::endian::little) {
        // The stored layout itself: copy the row, then make every pixel opaque.
        eachRow([=](std::uint32_t* dst, const std::uint8_t* src) {
            std::memcpy(dst, src, static_cast<std::size_t>(count) * 4);
            for (int i = 0; i < count; ++i) {
                // The source's fourth byte is copied along and then overwritten here with full
                // alpha.
                dst[i] |= 0xFF000000u;
            }
        });
    } else {
        eachRow([=](std::uint32_t* dst, const std::uint8_t* src) {
            for (int i = 0; i < count; ++i) {
                const std::uint32_t v = Load32(src + 4 * i);
                // Each channel is masked to 8 bits without scaling and repacked with red at 16,
                // green at 8 and blue at 0.
                dst[i] = 0xFF000000u | (((v >> rs) & 0xFFu) << 16) | (((v >> gs) & 0xFFu) << 8) |
                         ((v >> bs) & 0xFFu);
            }
        });
    }
}

} // namespace corvex::viewer
