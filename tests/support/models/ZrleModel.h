#pragma once

// A ZRLE encoder written from the encoding's rules, for tests: it cuts a picture of pixel
// values into 64 x 64 tiles, writes every tile in the subencoding asked for, and deflates the
// result as one zlib stream that goes on across rectangles, as a server does. The colours a
// viewer must show for the picture come from the colour model, not from the viewer's code.

#include "models/ColourModel.h"
#include "models/Deflater.h"
#include "viewer/PixelFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>
#include <zlib.h>

namespace corvex::viewer::test::zrle_model {

using Bytes = std::vector<std::uint8_t>;

// How the encoder writes a tile.
enum class TileKind { Raw, Solid, PackedPalette, PlainRle, PaletteRle };

// A rectangle's pixel values, row by row.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t At(int x, int y) const { return values[static_cast<std::size_t>(y) * w + x]; }
};

// Gives every tile that is to be sent solid (its kind from kindOf(tile number)) the colour of
// its first pixel.
template <class KindOf> void FlattenSolidTiles(Picture& pic, KindOf kindOf) {
    int n = 0;
    for (int ty = 0; ty < pic.h; ty += 64) {
        for (int tx = 0; tx < pic.w; tx += 64) {
            if (kindOf(n++) != TileKind::Solid) {
                continue;
            }
            const std::uint32_t first = pic.At(tx, ty);
            for (int y = ty; y < std::min(pic.h, ty + 64); ++y) {
                for (int x = tx; x < std::min(pic.w, tx + 64); ++x) {
                    pic.values[static_cast<std::size_t>(y) * pic.w + x] = first;
                }
            }
        }
    }
}

// A picture for a rectangle: in each tile, pixels of at most `colours` values (every pixel
// its own when 0), in runs of 1 to maxRun pixels; only bits that carry colour are set.
inline Picture MakePicture(const PixelFormat& format, int w, int h, int colours, int maxRun,
                           std::uint32_t seed) {
    std::uint32_t state = seed | 1;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto colourBits =
        static_cast<std::uint32_t>((std::uint64_t{format.redMax} << format.redShift) |
                                   (std::uint64_t{format.greenMax} << format.greenShift) |
                                   (std::uint64_t{format.blueMax} << format.blueShift));
    Picture pic{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (int ty = 0; ty < h; ty += 64) {
        for (int tx = 0; tx < w; tx += 64) {
            std::vector<std::uint32_t> set;
            for (int i = 0; i < colours; ++i) {
                set.push_back(next() & colourBits);
            }
            std::uint32_t value = 0;
            int run = 0;
            for (int y = ty; y < std::min(h, ty + 64); ++y) {
                for (int x = tx; x < std::min(w, tx + 64); ++x) {
                    if (run-- <= 0) {
                        value = colours == 0 ? next() & colourBits : set[next() % set.size()];
                        run = static_cast<int>(next() % static_cast<std::uint32_t>(maxRun));
                    }
                    pic.values[static_cast<std::size_t>(y) * w + x] = value;
                }
            }
        }
    }
    return pic;
}

// The pixel's bytes in the order the server sends them: most significant first when the
// format's big-endian flag is set.
inline Bytes SentBytes(const PixelFormat& format, std::uint32_t value) {
    const int n = format.bitsPerPixel / 8;
    Bytes bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int significance = format.bigEndian != 0 ? n - 1 - i : i;
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * significance));
    }
    return bytes;
}

// The colour the viewer shows for a pixel value: that of the bytes as sent, read as any other
// pixel of a solid colour.
inline std::uint32_t ShownColour(const PixelFormat& format, std::uint32_t value) {
    return colour_model::SolidColour(format, SentBytes(format, value).data());
}

// A compact pixel: in 32-bit true-colour formats of depth 24 or less, the byte that holds
// the value's bits 24-31 is dropped when no channel reaches into it, else the byte of bits
// 0-7 when no channel reaches into that one.
inline Bytes CompactBytes(const PixelFormat& format, std::uint32_t value) {
    Bytes bytes = SentBytes(format, value);
    if (format.bitsPerPixel != 32 || format.trueColour == 0 || format.depth > 24) {
        return bytes;
    }
    std::uint64_t used = 0;
    for (const auto& [max, shift] :
         {std::pair{format.redMax, format.redShift}, std::pair{format.greenMax, format.greenShift},
          std::pair{format.blueMax, format.blueShift}}) {
        used |= std::uint64_t{max} << shift;
    }
    const bool big = format.bigEndian != 0;
    if (used >> 24 == 0) {
        bytes.erase(bytes.begin() + (big ? 0 : 3));
    } else if ((used & 0xFF) == 0 && used >> 32 == 0) {
        bytes.erase(bytes.begin() + (big ? 3 : 0));
    }
    return bytes;
}

// One run-length as ZRLE writes it: 255s, then the rest, for length - 1.
inline void AppendRunLength(Bytes& out, int length) {
    int rest = length - 1;
    while (rest >= 255) {
        out.push_back(255);
        rest -= 255;
    }
    out.push_back(static_cast<std::uint8_t>(rest));
}

class Encoder {
public:
    explicit Encoder(const PixelFormat& format) : format_(format) {}

    void AppendPixel(Bytes& out, std::uint32_t value) const {
        const Bytes b = CompactBytes(format_, value);
        out.insert(out.end(), b.begin(), b.end());
    }

    // The uncompressed bytes of the tile at (x, y) of the picture.
    Bytes Tile(const Picture& pic, int x0, int y0, int w, int h, TileKind kind) const {
        Bytes out;
        std::vector<std::uint32_t> pixels;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                pixels.push_back(pic.At(x, y));
            }
        }
        std::vector<std::uint32_t> palette;
        std::map<std::uint32_t, int> index;
        for (const std::uint32_t v : pixels) {
            if (index.emplace(v, static_cast<int>(palette.size())).second) {
                palette.push_back(v);
            }
        }
        switch (kind) {
        case TileKind::Raw:
            out.push_back(0);
            for (const std::uint32_t v : pixels) {
                AppendPixel(out, v);
            }
            break;
        case TileKind::Solid:
            out.push_back(1);
            AppendPixel(out, pixels.front());
            break;
        case TileKind::PackedPalette: {
            const int n = std::max<int>(2, static_cast<int>(palette.size()));
            out.push_back(static_cast<std::uint8_t>(n));
            for (int i = 0; i < n; ++i) {
                AppendPixel(out, palette[std::min<std::size_t>(i, palette.size() - 1)]);
            }
            const int bits = n <= 2 ? 1 : n <= 4 ? 2 : 4;
            for (int y = 0; y < h; ++y) {
                int used = 0;
                std::uint8_t byte = 0;
                for (int x = 0; x < w; ++x) {
                    byte = static_cast<std::uint8_t>(
                        byte << bits | index[pixels[static_cast<std::size_t>(y * w + x)]]);
                    used += bits;
                    if (used == 8) {
                        out.push_back(byte);
                        used = 0;
                        byte = 0;
                    }
                }
                if (used > 0) {
                    out.push_back(static_cast<std::uint8_t>(byte << (8 - used)));
                }
            }
            break;
        }
        case TileKind::PlainRle:
        case TileKind::PaletteRle: {
            const bool withPalette = kind == TileKind::PaletteRle;
            if (withPalette && palette.size() < 2) {
                palette.push_back(palette.front()); // a palette of one has no subencoding
            }
            out.push_back(static_cast<std::uint8_t>(withPalette ? 128 + palette.size() : 128));
            if (withPalette) {
                for (const std::uint32_t v : palette) {
                    AppendPixel(out, v);
                }
            }
            for (std::size_t i = 0; i < pixels.size();) {
                std::size_t j = i;
                while (j < pixels.size() && pixels[j] == pixels[i]) {
                    ++j;
                }
                const int length = static_cast<int>(j - i);
                if (withPalette) {
                    const int k = index[pixels[i]];
                    out.push_back(static_cast<std::uint8_t>(length == 1 ? k : k | 128));
                    if (length > 1) {
                        AppendRunLength(out, length);
                    }
                } else {
                    AppendPixel(out, pixels[i]);
                    AppendRunLength(out, length);
                }
                i = j;
            }
            break;
        }
        }
        return out;
    }

    // Every tile of the picture, row by row; the kind of each from kindOf(tile number).
    template <class KindOf> Bytes Tiles(const Picture& pic, KindOf kindOf) const {
        Bytes out;
        int n = 0;
        for (int y = 0; y < pic.h; y += 64) {
            for (int x = 0; x < pic.w; x += 64) {
                const Bytes tile =
                    Tile(pic, x, y, std::min(64, pic.w - x), std::min(64, pic.h - y), kindOf(n++));
                out.insert(out.end(), tile.begin(), tile.end());
            }
        }
        return out;
    }

    // The next piece of the zlib stream for these bytes, ended with a sync flush.
    Bytes Deflate(const Bytes& data, int flush = Z_SYNC_FLUSH) {
        return zlib_.Deflate(data, flush);
    }

    // A rectangle's payload: the length, then the compressed bytes.
    static Bytes Payload(const Bytes& compressed) {
        const auto n = static_cast<std::uint32_t>(compressed.size());
        Bytes out(4 + compressed.size());
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
        }
        std::copy(compressed.begin(), compressed.end(), out.begin() + 4);
        return out;
    }

    Bytes Rect(const Bytes& tiles) { return Payload(Deflate(tiles)); }

private:
    PixelFormat format_;
    Deflater zlib_;
};

} // namespace corvex::viewer::test::zrle_model
