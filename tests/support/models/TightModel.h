#pragma once

// A Tight encoder written from the encoding's rules, for tests: fill, JPEG, and basic
// compression with the copy, palette and gradient filters over four zlib streams that go on
// across rectangles, as a server sends them. The colours a viewer must show come from the
// colour model, not from the viewer's code.

#include "models/Deflater.h"
#include "models/ZrleModel.h"
#include "viewer/PixelFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace corvex::viewer::test::tight_model {

using zrle_model::Bytes;
using zrle_model::Picture;

// Three bytes, red, green, blue, stand for a pixel of a 32-bit true-colour format of depth 24
// whose channels are all 8 bits wide.
inline bool RgbPixels(const PixelFormat& f) {
    return f.trueColour != 0 && f.bitsPerPixel == 32 && f.depth == 24 && f.redMax == 255 &&
           f.greenMax == 255 && f.blueMax == 255;
}

// The channels of a pixel value: red, green, blue (shift counts taken modulo 32).
inline std::array<std::uint32_t, 3> Channels(const PixelFormat& f, std::uint32_t value) {
    return {(value >> (f.redShift % 32)) & f.redMax, (value >> (f.greenShift % 32)) & f.greenMax,
            (value >> (f.blueShift % 32)) & f.blueMax};
}

inline std::uint32_t FromChannels(const PixelFormat& f, const std::array<std::uint32_t, 3>& c) {
    return c[0] << (f.redShift % 32) | c[1] << (f.greenShift % 32) | c[2] << (f.blueShift % 32);
}

inline Bytes TightPixel(const PixelFormat& f, std::uint32_t value) {
    if (RgbPixels(f)) {
        const auto c = Channels(f, value);
        return {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                static_cast<std::uint8_t>(c[2])};
    }
    return zrle_model::SentBytes(f, value);
}

// A length in one to three bytes: seven bits in each of the first two, the rest in the third.
inline Bytes CompactLength(std::size_t n) {
    if (n < 128) {
        return {static_cast<std::uint8_t>(n)};
    }
    if (n < 16384) {
        return {static_cast<std::uint8_t>(n | 0x80), static_cast<std::uint8_t>(n >> 7)};
    }
    return {static_cast<std::uint8_t>(n | 0x80), static_cast<std::uint8_t>((n >> 7) | 0x80),
            static_cast<std::uint8_t>(n >> 14)};
}

enum class Filter { Copy, CopyNamed, Palette, Gradient };

class Encoder {
public:
    explicit Encoder(const PixelFormat& format) : format_(format) {}

    // A fill rectangle; `resets` are the low four bits of the control byte, and reset the
    // encoder's streams too.
    Bytes Fill(std::uint32_t value, std::uint8_t resets = 0) {
        Reset(resets);
        Bytes out{static_cast<std::uint8_t>(0x80 | resets)};
        Append(out, TightPixel(format_, value));
        return out;
    }

    // The picture's rows as the filter makes them, before zlib. The palette is that of the
    // picture's values in the order they first appear; a lone colour gets a second.
    Bytes Rows(const Picture& pic, Filter filter) const {
        Bytes out;
        if (filter == Filter::Palette) {
            const auto index = PaletteIndex(pic);
            for (int y = 0; y < pic.h; ++y) {
                std::uint8_t bits = 0;
                for (int x = 0; x < pic.w; ++x) {
                    const int i = index.at(pic.At(x, y));
                    if (index.size() > 2) {
                        out.push_back(static_cast<std::uint8_t>(i));
                        continue;
                    }
                    bits = static_cast<std::uint8_t>(bits | i << (7 - x % 8));
                    if (x % 8 == 7 || x == pic.w - 1) {
                        out.push_back(bits);
                        bits = 0;
                    }
                }
            }
        } else if (filter == Filter::Gradient) {
            for (int y = 0; y < pic.h; ++y) {
                for (int x = 0; x < pic.w; ++x) {
                    const auto at = [&](int px, int py) {
                        return px < 0 || py < 0 ? std::array<std::uint32_t, 3>{}
                                                : Channels(format_, pic.At(px, py));
                    };
                    const auto v = at(x, y);
                    const auto left = at(x - 1, y);
                    const auto up = at(x, y - 1);
                    const auto upLeft = at(x - 1, y - 1);
                    const std::array<std::uint32_t, 3> max{format_.redMax, format_.greenMax,
                                                           format_.blueMax};
                    std::array<std::uint32_t, 3> d{};
                    for (int c = 0; c < 3; ++c) {
                        const long p =
                            std::clamp<long>(long{left[c]} + up[c] - upLeft[c], 0, long{max[c]});
                        d[c] = static_cast<std::uint32_t>(v[c] - p) & max[c];
                    }
                    Append(out, TightPixel(format_, FromChannels(format_, d)));
                }
            }
        } else {
            for (const std::uint32_t v : pic.values) {
                Append(out, TightPixel(format_, v));
            }
        }
        return out;
    }

    // A rectangle of basic compression on the stream, with its rows as given.
    Bytes Basic(const Picture& pic, Filter filter, int stream, std::uint8_t resets,
                const Bytes& rows) {
        Reset(resets);
        const bool named = filter != Filter::Copy;
        Bytes out{static_cast<std::uint8_t>(resets | stream << 4 | (named ? 0x40 : 0))};
        if (named) {
            out.push_back(filter == Filter::Palette ? 1 : filter == Filter::Gradient ? 2 : 0);
        }
        if (filter == Filter::Palette) {
            const auto index = PaletteIndex(pic);
            std::vector<std::uint32_t> palette(index.size());
            for (const auto& [value, i] : index) {
                palette[static_cast<std::size_t>(i)] = value;
            }
            out.push_back(static_cast<std::uint8_t>(palette.size() - 1));
            for (const std::uint32_t v : palette) {
                Append(out, TightPixel(format_, v));
            }
        }
        if (rows.size() < 12) {
            Append(out, rows);
            return out;
        }
        const Bytes compressed = streams_[static_cast<std::size_t>(stream)].Deflate(rows);
        Append(out, CompactLength(compressed.size()));
        Append(out, compressed);
        return out;
    }
    Bytes Basic(const Picture& pic, Filter filter, int stream = 0, std::uint8_t resets = 0) {
        return Basic(pic, filter, stream, resets, Rows(pic, filter));
    }

    // A JPEG rectangle of the picture's colours at the quality (0-100).
    Bytes Jpeg(const Picture& pic, int quality, std::uint8_t resets = 0) {
        Reset(resets);
        Bytes out{static_cast<std::uint8_t>(0x90 | resets)};
        const Bytes image = JpegImage(pic, quality);
        Append(out, CompactLength(image.size()));
        Append(out, image);
        return out;
    }

    Bytes JpegImage(const Picture& pic, int quality) const {
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(pic.w);
        info.image_height = static_cast<JDIMENSION>(pic.h);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        Bytes row(static_cast<std::size_t>(pic.w) * 3);
        for (int y = 0; y < pic.h; ++y) {
            for (int x = 0; x < pic.w; ++x) {
                const std::uint32_t c = zrle_model::ShownColour(format_, pic.At(x, y));
                row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(c);
                row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint8_t>(c >> 8);
                row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint8_t>(c >> 16);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        Bytes image(buffer, buffer + size);
        std::free(buffer);
        return image;
    }

    // Starts the streams whose bits are set anew on this side only.
    void Reset(std::uint8_t resets) {
        for (int i = 0; i < 4; ++i) {
            if ((resets >> i) & 1) {
                streams_[static_cast<std::size_t>(i)].Reset();
            }
        }
    }

private:
    static void Append(Bytes& out, const Bytes& more) {
        out.insert(out.end(), more.begin(), more.end());
    }

    static std::map<std::uint32_t, int> PaletteIndex(const Picture& pic) {
        std::map<std::uint32_t, int> index;
        for (const std::uint32_t v : pic.values) {
            index.emplace(v, static_cast<int>(index.size()));
        }
        if (index.size() > 256) {
            throw std::logic_error("more than 256 colours for a palette");
        }
        if (index.size() == 1) {
            index.emplace(pic.values.front() ^ 1u, 1);
        }
        return index;
    }

    PixelFormat format_;
    std::array<Deflater, 4> streams_;
};

} // namespace corvex::viewer::test::tight_model
