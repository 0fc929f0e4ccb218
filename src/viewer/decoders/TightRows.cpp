/*
 * Decodes the filtered rows of one Tight rectangle into stored pixels, one row per Next call.
 * Start fixes the filter, width and row size; the palette size must be set before Start, because
 * Start reads it to size Palette rows. Gradient keeps each decoded row's channels in above_ to
 * predict the next row. One template serves two channel readers, three raw bytes or channels
 * masked out of a whole pixel, so both share the same prediction loop.
 */
#include "viewer/decoders/TightRows.h"

#include "viewer/decoders/TightPixel.h"

#include <algorithm>

namespace corvex::viewer {

namespace {

// The channels of Tight pixels of three bytes: red, green, blue, each up to 255.
struct RgbChannels {
    std::array<int, 3> max{255, 255, 255};
    std::size_t size = 3;
    void Read(const std::uint8_t* p, std::array<int, 3>& c) const { c = {p[0], p[1], p[2]}; }
    std::uint32_t Stored(const std::array<int, 3>& c) const {
        return 0xFF000000u | (static_cast<std::uint32_t>(c[0]) << 16) |
               (static_cast<std::uint32_t>(c[1]) << 8) | static_cast<std::uint32_t>(c[2]);
    }
};

// The channels of whole pixels of the format in force.
struct FormatChannels {
    const PixelConverter* pixels;
    std::array<int, 3> max;
    std::array<unsigned, 3> shift;
    std::size_t size;

    // Shifts are masked to 0..31 so that shifting a 32-bit value never goes past its width.
    explicit FormatChannels(const PixelConverter& converter)
        : pixels(&converter), max{converter.Format().redMax, converter.Format().greenMax,
                                  converter.Format().blueMax},
          shift{converter.Format().redShift & 31u, converter.Format().greenShift & 31u,
                converter.Format().blueShift & 31u},
          size(static_cast<std::size_t>(converter.BytesPerPixel())) {}

    void Read(const std::uint8_t* p, std::array<int, 3>& c) const {
        const std::uint32_t value = pixels->ReadPixel(p);
        for (int i = 0; i < 3; ++i) {
            c[i] = static_cast<int>((value >> shift[i]) & static_cast<std::uint32_t>(max[i]));
        }
    }
    std::uint32_t Stored(const std::array<int, 3>& c) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 3; ++i) {
            value |= static_cast<std::uint32_t>(c[i]) << shift[i];
        }
        return pixels->StoredPixel(value);
    }
};

template <class Channels>
void UndoGradient(const Channels& channels, const std::uint8_t* data, int width,
                  std::uint16_t* above, std::uint32_t* out) {
    // Left and above-left start at zero for each row's first pixel, since they are local to the
    // call.
    std::array<int, 3> left{};
    std::array<int, 3> aboveLeft{};
    std::array<int, 3> diff{};
    for (int x = 0; x < width; ++x, data += channels.size, above += 3) {
        channels.Read(data, diff);
        for (int i = 0; i < 3; ++i) {
            // up is read before above[i] is overwritten with this row's value, and aboveLeft then
            // carries it to the next pixel.
            const int up = above[i];
            // Worked example: left 100, above 120 and above-left 110 predict 110; a difference of
            // 250 gives (110 + 250) & 255 = 104, so the sum wraps within the channel.
            const int predicted = std::clamp(left[i] + up - aboveLeft[i], 0, channels.max[i]);
            left[i] = (predicted + diff[i]) & channels.max[i];
            aboveLeft[i] = up;
            above[i] = static_cast<std::uint16_t>(left[i]);
        }
        out[x] = channels.Stored(left);
    }
}

} // namespace

void TightRows::Start(TightFilter filter, int width, const PixelConverter& pixels) {
    filter_ = filter;
    width_ = width;
    pixels_ = &pixels;
    const auto w = static_cast<std::size_t>(width);
    const auto pixelSize = static_cast<std::size_t>(TightPixelSize(pixels.Format()));
    if (filter == TightFilter::Palette) {
        // Two colours pack eight indices per byte, each row rounded up to a byte, so width 10
        // takes 2 bytes; larger palettes take one byte per pixel.
        rowBytes_ = paletteSize_ == 2 ? (w + 7) / 8 : w;
    } else {
        rowBytes_ = w * pixelSize;
    }
    if (filter == TightFilter::Gradient) {
        // Zeroed at every Gradient start, so the first row is predicted from zeros above.
        above_.assign(w * 3, 0);
    }
}

bool TightRows::Next(const std::uint8_t* data, std::uint32_t* out) {
    switch (filter_) {
    case TightFilter::Copy:
        WithTightPixelReader(*pixels_, [&](const auto read) {
            for (int x = 0; x < width_; ++x, data += read.size) {
                out[x] = read(data);
            }
        });
        return true;
    case TightFilter::Palette:
        return PaletteRow(data, out);
    case TightFilter::Gradient:
        GradientRow(data, out);
        return true;
    }
    // Reached only for a filter value outside the three cases above.
    return false;
}

bool TightRows::PaletteRow(const std::uint8_t* data, std::uint32_t* out) const {
    if (paletteSize_ == 2) {
        for (int x = 0; x < width_; ++x) {
            // Pixel x is bit 7 - x % 8 of byte x / 8: x = 9 is bit 6 of byte 1.
            out[x] = palette_[(data[x / 8] >> (7 - x % 8)) & 1u];
        }
        return true;
    }
    for (int x = 0; x < width_; ++x) {
        if (data[x] >= paletteSize_) {
            // Pixels before the bad index have already been written to out.
            return false;
        }
        out[x] = palette_[data[x]];
    }
    return true;
}

void TightRows::GradientRow(const std::uint8_t* data, std::uint32_t* out) {
    // The channel reader is chosen for each row from the format in force.
    if (SendsRgbTightPixels(pixels_->Format())) {
        UndoGradient(RgbChannels{}, data, width_, above_.data(), out);
    } else {
        UndoGradient(FormatChannels(*pixels_), data, width_, above_.data(), out);
    }
}

} // namespace corvex::viewer
