#pragma once

#include "viewer/PixelConverter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

// How the pixels of a Tight rectangle under basic compression were prepared before zlib.
enum class TightFilter : std::uint8_t { Copy = 0, Palette = 1, Gradient = 2 };

// The widest rectangle basic compression may send.
inline constexpr int MaxTightWidth = 2048;

// Turns the filtered rows of one rectangle, top to bottom, into stored pixels: Copy rows are
// Tight pixels; Palette rows are indices, one bit each for two colours (most significant
// first, every row starting on a byte) and one byte each otherwise; Gradient rows are, per
// channel, the difference from the prediction left + above - above-left, clamped to the
// channel's range.
class TightRows {
public:
    static constexpr int MaxPalette = 256;

    // A new rectangle of `width` (1..MaxTightWidth) pixels in the format in force. Gradient
    // needs 16 or 32 bits per pixel.
    void Start(TightFilter filter, int width, const PixelConverter& pixels);
    // Palette entries, as stored pixels, set before the first row.
    void SetPaletteSize(int size) { paletteSize_ = size; }
    void SetPaletteEntry(int index, std::uint32_t stored) { palette_[index] = stored; }

    // Bytes of one filtered row.
    std::size_t RowBytes() const { return rowBytes_; }
    // Bytes of `rows` filtered rows.
    std::size_t Bytes(int rows) const { return rowBytes_ * static_cast<std::size_t>(rows); }
    // Decodes the row of RowBytes() bytes at `data` into `out` (width pixels); false when it
    // holds a palette index beyond the palette.
    bool Next(const std::uint8_t* data, std::uint32_t* out);

private:
    bool PaletteRow(const std::uint8_t* data, std::uint32_t* out) const;
    void GradientRow(const std::uint8_t* data, std::uint32_t* out);

    TightFilter filter_ = TightFilter::Copy;
    int width_ = 0;
    std::size_t rowBytes_ = 0;
    const PixelConverter* pixels_ = nullptr;
    int paletteSize_ = 0;
    std::array<std::uint32_t, MaxPalette> palette_{};
    // Gradient: the channels of the row above, three per pixel (zeros above the first row).
    std::vector<std::uint16_t> above_;
};

} // namespace corvex::viewer
