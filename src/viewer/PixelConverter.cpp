#include "viewer/PixelConverter.h"

#include "viewer/FrameBitmap.h"

#include <algorithm>
#include <cstddef>

namespace corvex::viewer {

namespace {

// Field value 0..max to an 8-bit intensity; a maximum of 0 gives 0.
std::vector<std::uint8_t> ScaleTable(std::uint16_t max) {
    std::vector<std::uint8_t> table(std::size_t{max} + 1, 0);
    if (max != 0) {
        for (std::uint32_t v = 0; v <= max; ++v) {
            table[v] = static_cast<std::uint8_t>(v * 255u / max);
        }
    }
    return table;
}

std::uint32_t Channel(std::uint32_t value, std::uint8_t shift, std::uint32_t mask) {
    return (value >> (shift & 31u)) & mask;
}

std::uint32_t Load16(const std::uint8_t* p) {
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
    channelScale_ = {ScaleTable(format.redMax), ScaleTable(format.greenMax),
                     ScaleTable(format.blueMax)};
    storedTable_.clear();
    if (format.bitsPerPixel == 8 || format.bitsPerPixel == 16) {
        storedTable_.resize(std::size_t{1} << format.bitsPerPixel);
        for (std::uint32_t v = 0; v < storedTable_.size(); ++v) {
            storedTable_[v] = FrameBitmap::ToStored(PixelToColor(v));
        }
    }
}

std::uint32_t PixelConverter::PixelToColor(std::uint32_t value) const {
    const std::uint32_t red = channelScale_[0][Channel(value, format_.redShift, format_.redMax)];
    const std::uint32_t green =
        channelScale_[1][Channel(value, format_.greenShift, format_.greenMax)];
    const std::uint32_t blue = channelScale_[2][Channel(value, format_.blueShift, format_.blueMax)];
    return red | (green << 8) | (blue << 16);
}

std::uint32_t PixelConverter::ReadPixel(const std::uint8_t* bytes) const {
    // Pixels wider than four bytes keep their four low-order bytes.
    const int n = std::min(bytesPerPixel_, 4);
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value |= std::uint32_t{bytes[i]} << (8 * i);
    }
    return value;
}

void PixelConverter::DrawPixelBlock(FrameBitmap& frame, const std::uint8_t* data, int x, int y,
                                    int width, int height) const {
    const int bpp = format_.bitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 32) {
        return;
    }
    const int left = std::max(x, 0);
    const int right =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, frame.Width()));
    const int top = std::max(y, 0);
    const int bottom =
        static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height, frame.Height()));
    if (left >= right || top >= bottom) {
        return;
    }
    const int count = right - left;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel_;
    const std::size_t skipBytes = static_cast<std::size_t>(left - x) * bytesPerPixel_;
    const std::uint32_t* table = storedTable_.data();
    const std::uint8_t rs = format_.redShift & 31u;
    const std::uint8_t gs = format_.greenShift & 31u;
    const std::uint8_t bs = format_.blueShift & 31u;
    const bool plain32 = rs == 16 && gs == 8 && bs == 0;

    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* src = data + static_cast<std::size_t>(row - y) * rowBytes + skipBytes;
        std::uint32_t* dst = frame.Row(row) + left;
        if (bpp == 8) {
            for (int i = 0; i < count; ++i) {
                dst[i] = table[src[i]];
            }
        } else if (bpp == 16) {
            for (int i = 0; i < count; ++i) {
                dst[i] = table[Load16(src + 2 * i)];
            }
        } else if (plain32) {
            for (int i = 0; i < count; ++i) {
                dst[i] = 0xFF000000u | (Load32(src + 4 * i) & 0x00FFFFFFu);
            }
        } else {
            for (int i = 0; i < count; ++i) {
                const std::uint32_t v = Load32(src + 4 * i);
                dst[i] = 0xFF000000u | (((v >> rs) & 0xFFu) << 16) | (((v >> gs) & 0xFFu) << 8) |
                         ((v >> bs) & 0xFFu);
            }
        }
    }
}

} // namespace corvex::viewer
