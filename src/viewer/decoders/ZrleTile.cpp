/*
 * Decodes one ZRLE tile from inflated bytes into a canvas, drawing only its visible part.
 * DecodeZrleTile picks the pixel reader once for the format and layout. A TileDecoder built on
 * that reader reads the subencoding byte and hands off to raw, solid, packed palette, plain runs
 * or palette runs. Each read is checked against the bytes given before it is made: a tile cut
 * short reports Short, bad indices or runs report Corrupt, and only Done reports how many bytes
 * the tile took.
 */
#include "viewer/decoders/ZrleTile.h"

#include "viewer/PixelConverter.h"

#include <algorithm>
#include <array>

namespace corvex::viewer {

namespace {

// Subencodings 2 to 16 are packed palettes of that many colours and 130 to 255 are palette runs of
// sub - 128 colours; 17 to 127 and 129 have no decoder and stay Corrupt.
enum Subencoding : std::uint8_t {
    RawTile = 0,
    SolidTile = 1,
    LastPackedPalette = 16,
    PlainRle = 128,
    FirstPaletteRle = 130,
};

// The largest palette: 255 - 128 colours for palette runs.
constexpr int MaxPalette = 127;

// Reads one tile's bytes; `pos` moves forward only over bytes that are there.
class TileBytes {
public:
    TileBytes(const std::uint8_t* data, std::size_t size) : pos_(data), end_(data + size) {}

    bool Has(std::size_t n) const { return static_cast<std::size_t>(end_ - pos_) >= n; }
    // Unchecked: callers test Has for the same count first.
    const std::uint8_t* Take(std::size_t n) {
        const std::uint8_t* taken = pos_;
        pos_ += n;
        return taken;
    }
    std::uint8_t Byte() { return *pos_++; }
    const std::uint8_t* Pos() const { return pos_; }

private:
    const std::uint8_t* pos_;
    const std::uint8_t* end_;
};

// Row y of the canvas, or null when the row is not visible.
std::uint32_t* VisibleRow(const TileCanvas& canvas, int y) {
    // Rows at or past visibleH give null, so callers skip them; a tile wholly outside the frame
    // has visibleH 0, and its origin is never read.
    return y < canvas.visibleH ? canvas.origin + y * canvas.stride : nullptr;
}

// Pixel runs placed one after another, row by row, through the tile.
class RunWriter {
public:
    explicit RunWriter(const TileCanvas& canvas)
        : canvas_(canvas), row_(VisibleRow(canvas, 0)), left_(canvas.w * canvas.h) {}

    int Left() const { return left_; }
    // A run of at most Left() pixels.
    void Put(int length, std::uint32_t stored) {
        left_ -= length;
        while (length > 0) {
            // A run splits at the row's end: with w 64, x 60 and length 10, four pixels go on this
            // row and six on the next.
            const int n = std::min(length, canvas_.w - x_);
            // Pixels beyond visibleW or on a hidden row are counted but not written.
            if (row_ != nullptr && x_ < canvas_.visibleW) {
                std::fill_n(row_ + x_, std::min(n, canvas_.visibleW - x_), stored);
            }
            length -= n;
            x_ += n;
            if (x_ == canvas_.w) {
                x_ = 0;
                row_ = VisibleRow(canvas_, ++y_);
            }
        }
    }

private:
    const TileCanvas& canvas_;
    std::uint32_t* row_;
    int x_ = 0;
    int y_ = 0;
    int left_;
};

template <class Read> class TileDecoder {
public:
    TileDecoder(const std::uint8_t* data, std::size_t size, const TileCanvas& canvas, Read read)
        : in_(data, size), canvas_(canvas), read_(read) {}

    TileOutcome Decode(const std::uint8_t* start) {
        if (!in_.Has(1)) {
            return {TileOutcome::Short};
        }
        const std::uint8_t sub = in_.Byte();
        TileOutcome::Result result = TileOutcome::Corrupt;
        if (sub == RawTile) {
            result = Raw();
        } else if (sub == SolidTile) {
            result = Solid();
        } else if (sub <= LastPackedPalette) {
            result = PackedPalette(sub);
        } else if (sub == PlainRle) {
            result = PlainRuns();
        } else if (sub >= FirstPaletteRle) {
            result = PaletteRuns(sub - PlainRle);
        }
        // Only a finished tile reports the bytes it took, counted from start.
        return {result,
                result == TileOutcome::Done ? static_cast<std::size_t>(in_.Pos() - start) : 0};
    }

private:
    using Result = TileOutcome::Result;

    Result Raw() {
        const std::size_t rowBytes = static_cast<std::size_t>(canvas_.w) * read_.size;
        // The whole tile is checked before any pixel is drawn, so a short raw tile draws nothing.
        if (!in_.Has(rowBytes * static_cast<std::size_t>(canvas_.h))) {
            return TileOutcome::Short;
        }
        for (int y = 0; y < canvas_.h; ++y) {
            // Every row is taken whole, hidden columns included, so the next row starts at the
            // right byte.
            const std::uint8_t* p = in_.Take(rowBytes);
            if (std::uint32_t* row = VisibleRow(canvas_, y)) {
                for (int x = 0; x < canvas_.visibleW; ++x, p += read_.size) {
                    row[x] = read_(p);
                }
            }
        }
        return TileOutcome::Done;
    }

    Result Solid() {
        if (!in_.Has(read_.size)) {
            return TileOutcome::Short;
        }
        const std::uint32_t stored = read_(in_.Take(read_.size));
        for (int y = 0; y < canvas_.visibleH; ++y) {
            std::fill_n(VisibleRow(canvas_, y), canvas_.visibleW, stored);
        }
        return TileOutcome::Done;
    }

    bool ReadPalette(int size) {
        if (!in_.Has(static_cast<std::size_t>(size) * read_.size)) {
            return false;
        }
        for (int i = 0; i < size; ++i) {
            palette_[i] = read_(in_.Take(read_.size));
        }
        return true;
    }

    // Rows of 1-, 2- or 4-bit palette indices, most significant bits first, each row
    // starting on a byte.
    Result PackedPalette(int size) {
        if (!ReadPalette(size)) {
            return TileOutcome::Short;
        }
        // Two colours take 1 bit, three or four take 2, and five to sixteen take 4; with w 64 and
        // 4 bits a row is 32 bytes.
        const int bits = size == 2 ? 1 : size <= 4 ? 2 : 4;
        const std::size_t rowBytes = (static_cast<std::size_t>(canvas_.w) * bits + 7) / 8;
        if (!in_.Has(rowBytes * static_cast<std::size_t>(canvas_.h))) {
            return TileOutcome::Short;
        }
        const unsigned mask = (1u << bits) - 1;
        for (int y = 0; y < canvas_.h; ++y) {
            const std::uint8_t* p = in_.Take(rowBytes);
            std::uint32_t* row = VisibleRow(canvas_, y);
            const int visibleW = row != nullptr ? canvas_.visibleW : 0;
            // shift starts at 8, so the first pixel loads the row's first byte; when a byte's bits
            // are spent, shift reaches 0 and the next byte is loaded.
            int shift = 8;
            unsigned byte = 0;
            for (int x = 0; x < canvas_.w; ++x) {
                if (shift == 0) {
                    ++p;
                    shift = 8;
                }
                if (shift == 8) {
                    byte = *p;
                }
                shift -= bits;
                const unsigned index = (byte >> shift) & mask;
                // Palette sizes that are not powers of two leave index values with no colour: with
                // three colours, index 3 is Corrupt. Rows before it are already drawn.
                if (index >= static_cast<unsigned>(size)) {
                    return TileOutcome::Corrupt;
                }
                // Hidden pixels are still decoded so that every index is checked.
                if (x < visibleW) {
                    row[x] = palette_[index];
                }
            }
        }
        return TileOutcome::Done;
    }

    // A run's length: bytes of 255 add 255 each, the first other byte ends it, and the sum
    // plus one is the length. Corrupt as soon as it passes what is left of the tile.
    Result RunLength(int left, int& length) {
        // Worked example: bytes 255, 255, 10 give 1 + 255 + 255 + 10 = 521. The sum is checked
        // after every byte, so it never grows past left + 255.
        int sum = 1;
        for (;;) {
            if (!in_.Has(1)) {
                return TileOutcome::Short;
            }
            const std::uint8_t b = in_.Byte();
            sum += b;
            if (sum > left) {
                return TileOutcome::Corrupt;
            }
            if (b != 255) {
                length = sum;
                return TileOutcome::Done;
            }
        }
    }

    Result PlainRuns() {
        RunWriter runs(canvas_);
        // Each run is a pixel followed by its length, and the tile is done when all its pixels are
        // covered.
        while (runs.Left() > 0) {
            if (!in_.Has(read_.size)) {
                return TileOutcome::Short;
            }
            const std::uint32_t stored = read_(in_.Take(read_.size));
            int length = 0;
            if (const Result r = RunLength(runs.Left(), length); r != TileOutcome::Done) {
                return r;
            }
            runs.Put(length, stored);
        }
        return TileOutcome::Done;
    }

    Result PaletteRuns(int size) {
        if (!ReadPalette(size)) {
            return TileOutcome::Short;
        }
        RunWriter runs(canvas_);
        while (runs.Left() > 0) {
            if (!in_.Has(1)) {
                return TileOutcome::Short;
            }
            const std::uint8_t b = in_.Byte();
            // The low seven bits pick the colour; a set top bit means a run length follows,
            // otherwise the run is one pixel.
            const int index = b & 127;
            if (index >= size) {
                return TileOutcome::Corrupt;
            }
            int length = 1;
            if (b & 128) {
                if (const Result r = RunLength(runs.Left(), length); r != TileOutcome::Done) {
                    return r;
                }
            }
            runs.Put(length, palette_[index]);
        }
        return TileOutcome::Done;
    }

    TileBytes in_;
    const TileCanvas& canvas_;
    const Read read_;
    std::array<std::uint32_t, MaxPalette> palette_; // entries below the palette size are set
};

} // namespace

TileOutcome DecodeZrleTile(const std::uint8_t* data, std::size_t size, const TileCanvas& canvas,
                           const PixelConverter& pixels, const CompactPixelLayout& layout) {
    TileOutcome outcome;
    WithCompactReader(pixels, layout, [&](const auto read) {
        // The reader's type instantiates TileDecoder once per reader, so the per-pixel read is not
        // chosen again inside the loops.
        outcome = TileDecoder<decltype(read)>(data, size, canvas, read).Decode(data);
    });
    return outcome;
}

} // namespace corvex::viewer
