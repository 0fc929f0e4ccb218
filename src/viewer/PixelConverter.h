#pragma once

#include "viewer/FrameBitmap.h"
#include "viewer/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

// Turns packed pixel values of the format in force into colour values (red in bits 0-7,
// green 8-15, blue 16-23) and writes blocks of them into the frame bitmap.
class PixelConverter {
public:
    explicit PixelConverter(const PixelFormat& format = PixelFormat::EightBit());

    void SetFormat(const PixelFormat& format);
    const PixelFormat& Format() const { return format_; }
    int BytesPerPixel() const { return bytesPerPixel_; }

    // One pixel value (assembled least significant byte first) to a colour value; every
    // channel is scaled by its maximum.
    std::uint32_t PixelToColor(std::uint32_t value) const {
        return value < colourTable_.size() ? colourTable_[value] : ScaledColour(value);
    }
    // PixelToColor as the frame bitmap stores it, for the decoders' fills.
    std::uint32_t StoredPixel(std::uint32_t value) const {
        if (value < storedTable_.size()) {
            return storedTable_[value];
        }
        if (byteChannels_) {
            return 0xFF000000u | (((value >> redShift_) & 0xFFu) << 16) |
                   (((value >> greenShift_) & 0xFFu) << 8) | ((value >> blueShift_) & 0xFFu);
        }
        return FrameBitmap::ToStored(ScaledColour(value));
    }
    // Assembles one pixel of BytesPerPixel() bytes, least significant byte first; pixels
    // wider than four bytes keep their four low-order bytes.
    std::uint32_t ReadPixel(const std::uint8_t* bytes) const {
        switch (bytesPerPixel_) {
        case 1:
            return bytes[0];
        case 2:
            return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8);
        case 3:
            return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                   (std::uint32_t{bytes[2]} << 16);
        case 0:
            return 0;
        default:
            return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                   (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
        }
    }
    // Calls visit(read) with a function object that turns the bytes of one pixel into
    // StoredPixel(ReadPixel(bytes)), chosen once for the format in force so that a loop over
    // many pixels is compiled for that format; read.size is the pixel's byte count.
    template <class Visit> void WithStoredReader(Visit&& visit) const;

    // Writes width x height packed pixels, rows from the top without padding, at (x, y).
    // Formats of other than 8, 16 or 32 bits per pixel write nothing; pixels outside the
    // bitmap are not written.
    void DrawPixelBlock(FrameBitmap& frame, const std::uint8_t* data, int x, int y, int width,
                        int height) const;

private:
    // Each channel scaled by its maximum, through the scale tables.
    std::uint32_t ScaledColour(std::uint32_t value) const;

    PixelFormat format_;
    int bytesPerPixel_ = 1;
    // Shift counts, modulo 32.
    std::uint8_t redShift_ = 0;
    std::uint8_t greenShift_ = 0;
    std::uint8_t blueShift_ = 0;
    // Every maximum is 255: channels need no scaling.
    bool byteChannels_ = false;
    // Per channel: field value 0..max scaled to 0..255.
    std::vector<std::uint8_t> red_;
    std::vector<std::uint8_t> green_;
    std::vector<std::uint8_t> blue_;
    // 8 and 16 bits per pixel: every pixel value's colour value, and as stored.
    std::vector<std::uint32_t> colourTable_;
    std::vector<std::uint32_t> storedTable_;
};

namespace stored_readers {

struct Table8 {
    static constexpr std::size_t size = 1;
    const std::uint32_t* table;
    std::uint32_t operator()(const std::uint8_t* p) const { return table[p[0]]; }
};

struct Table16 {
    static constexpr std::size_t size = 2;
    const std::uint32_t* table;
    std::uint32_t operator()(const std::uint8_t* p) const {
        return table[std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8)];
    }
};

// 32 bits with red at 16, green at 8 and blue at 0, every maximum 255: the stored layout.
struct Stored32 {
    static constexpr std::size_t size = 4;
    std::uint32_t operator()(const std::uint8_t* p) const {
        return 0xFF000000u | std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
               (std::uint32_t{p[2]} << 16);
    }
};

struct AnyFormat {
    std::size_t size;
    const PixelConverter* converter;
    std::uint32_t operator()(const std::uint8_t* p) const {
        return converter->StoredPixel(converter->ReadPixel(p));
    }
};

} // namespace stored_readers

template <class Visit> void PixelConverter::WithStoredReader(Visit&& visit) const {
    const int bits = format_.bitsPerPixel;
    if (bits == 8) {
        visit(stored_readers::Table8{storedTable_.data()});
    } else if (bits == 16) {
        visit(stored_readers::Table16{storedTable_.data()});
    } else if (bits == 32 && byteChannels_ && redShift_ == 16 && greenShift_ == 8 &&
               blueShift_ == 0) {
        visit(stored_readers::Stored32{});
    } else {
        visit(stored_readers::AnyFormat{static_cast<std::size_t>(bytesPerPixel_), this});
    }
}

} // namespace corvex::viewer
