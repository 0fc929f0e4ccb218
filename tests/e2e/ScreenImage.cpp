/*
 * Turns xwd dumps and the probe's PPM files into ScreenImage pictures with red in the low byte,
 * and counts the pixels where two pictures differ. CaptureScreen runs xwd into a scratch file and
 * hands its bytes to ParseXwd; ReadPpm reads the probe's frame. Compare then needs both in this
 * one layout.
 */
#include "ScreenImage.h"

#include "viewer/WireCursor.h"
#include "xservers/ChildProcess.h"

#include <bit>
#include <cstdlib>
#include <sstream>

namespace corvex::e2e {

namespace {

// Reads the 32-bit header word that starts at byte offset at; header field i starts at i * 4.
std::uint32_t Big32(const std::string& data, std::size_t at) {
    return viewer::ReadU32(reinterpret_cast<const std::uint8_t*>(data.data()) + at);
}

// One channel of a pixel, widened to 8 bits.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask would give a max of 0 and a division by zero, so the channel counts as 0.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // E.g. a green mask 0x07E0 has shift 5 and max 63: a raw 63 gives 255, a raw 32 gives 32 * 255
    // / 63 = 129.
    return ((pixel & mask) >> shift) * 255 / max;
}

} // namespace

std::optional<ScreenImage> ParseXwd(const std::string& data) {
    enum Field {
        HeaderSize = 0,
        PixmapFormat = 2,
        Width = 4,
        Height = 5,
        ByteOrder = 7,
        BitsPerPixel = 11,
        BytesPerLine = 12,
        RedMask = 14,
        GreenMask = 15,
        BlueMask = 16,
        ColourCount = 19,
        FieldCount = 25,
    };
    // All 25 header words must be present before any field is read.
    if (data.size() < FieldCount * 4)
        return std::nullopt;
    const auto field = [&](int i) { return Big32(data, static_cast<std::size_t>(i) * 4); };
    const std::uint32_t bpp = field(BitsPerPixel);
    // Only ZPixmap (format 2) dumps of 16 or 32 bits per pixel are taken; others give no image.
    if (field(PixmapFormat) != 2 || (bpp != 16 && bpp != 32))
        return std::nullopt;
    ScreenImage image;
    image.width = static_cast<int>(field(Width));
    image.height = static_cast<int>(field(Height));
    const std::size_t line = field(BytesPerLine);
    // Pixels start after the header and its colour map of 12 bytes per entry: a header of 100
    // bytes and 256 colours put them at 3172.
    const std::size_t start = field(HeaderSize) + std::size_t{field(ColourCount)} * 12;
    // Every row must lie in the data, or nothing is returned.
    if (data.size() < start + line * image.height)
        return std::nullopt;
    const bool msbFirst = field(ByteOrder) == 1;
    const std::size_t bytes = bpp / 8;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = start + y * line + x * bytes;
            std::uint32_t pixel = 0;
            for (std::size_t b = 0; b < bytes; ++b) {
                const std::uint32_t byte = static_cast<std::uint8_t>(data[at + b]);
                // Byte order 1 builds the pixel most significant byte first: bytes 00 11 22 33
                // give 0x00112233, else 0x33221100.
                pixel |= msbFirst ? byte << (8 * (bytes - 1 - b)) : byte << (8 * b);
            }
            image.pixels.push_back(Channel(pixel, field(RedMask)) |
                                   (Channel(pixel, field(GreenMask)) << 8) |
                                   (Channel(pixel, field(BlueMask)) << 16));
        }
    }
    return image;
}

std::optional<ScreenImage> CaptureScreen(const std::string& displayName,
                                         const std::string& scratchFile) {
    if (RunToEnd({"xwd", "-root", "-silent", "-display", displayName, "-out", scratchFile}) != 0)
        return std::nullopt;
    return ParseXwd(ReadFile(scratchFile));
}

std::optional<ScreenImage> ReadPpm(const std::string& path) {
    const std::string data = ReadFile(path);
    std::istringstream in(data);
    std::string magic;
    ScreenImage image;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0)
        return std::nullopt;
    // The + 1 skips the single whitespace byte after the maximum value that ends a P6 header.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    // Needs three bytes (red, green, blue) for every pixel.
    if (data.size() < start + count * 3)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const auto c = [&](std::size_t k) {
            return std::uint32_t{static_cast<std::uint8_t>(data[start + 3 * i + k])};
        };
        image.pixels.push_back(c(0) | (c(1) << 8) | (c(2) << 16));
    }
    return image;
}

Difference Compare(const ScreenImage& a, const ScreenImage& b, int redTolerance, int greenTolerance,
                   int blueTolerance) {
    Difference d;
    // Pictures of different sizes give a count of -1, with no first position.
    if (a.width != b.width || a.height != b.height) {
        d.count = -1;
        return d;
    }
    const int tolerance[3] = {redTolerance, greenTolerance, blueTolerance};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool differs = false;
            for (int c = 0; c < 3; ++c) {
                const int ca = static_cast<int>((a.At(x, y) >> (8 * c)) & 0xFF);
                const int cb = static_cast<int>((b.At(x, y) >> (8 * c)) & 0xFF);
                differs = differs || std::abs(ca - cb) > tolerance[c];
            }
            // The post-increment records the position of the first differing pixel only; with
            // tolerance 2, channels 100 and 103 differ, 100 and 102 do not.
            if (differs && d.count++ == 0) {
                d.firstX = x;
                d.firstY = y;
            }
        }
    return d;
}

} // namespace corvex::e2e
