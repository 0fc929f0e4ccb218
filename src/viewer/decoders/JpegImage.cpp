/*
 * Decodes a JPEG image from memory with libjpeg, one scanline at a time, into the frame rows that
 * lie inside both the rectangle and the frame. libjpeg errors and warnings jump back to the setjmp
 * in Draw, which aborts the image and returns a fault string. Pixels are packed directly when
 * every channel of the format has 8 bits, and are otherwise cut down to the format's precision
 * through QuantisedStored. The decompressor is made at the first image and reused, so every path
 * out of Draw leaves it finished or aborted.
 */
#include "viewer/decoders/JpegImage.h"

#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/decoders/RectDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace corvex::viewer {

namespace {

// Draw returns these as its fault, and nullptr when it succeeds.
constexpr const char* Corrupt = "Tight JPEG Data Corrupt!";
constexpr const char* WrongSize = "Tight JPEG Size Mismatch!";

// The colour as the format in force would carry it: each channel cut to the format's
// precision, then shown as the converter shows pixels.
std::uint32_t QuantisedStored(const PixelConverter& pixels, const std::uint8_t* rgb) {
    const PixelFormat& f = pixels.Format();
    const auto channel = [](std::uint8_t c, std::uint16_t max, std::uint8_t shift) {
        // Scales 0..255 to 0..max with rounding. For example, c=200 with max=31 gives
        // (6200+127)/255 = 24. The mask keeps the shift below 32.
        return ((std::uint32_t{c} * max + 127) / 255) << (shift & 31u);
    };
    return pixels.StoredPixel(channel(rgb[0], f.redMax, f.redShift) |
                              channel(rgb[1], f.greenMax, f.greenShift) |
                              channel(rgb[2], f.blueMax, f.blueShift));
}

} // namespace

// libjpeg reports errors and warnings through the error manager; both end the image here,
// by a jump back to Draw, since a warning means the data is damaged.
struct JpegImage::Decompressor {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    std::vector<std::uint8_t> row;

    Decompressor() {
        info.err = jpeg_std_error(&errors);
        // error_exit must not return into libjpeg, so it jumps back into Draw instead.
        errors.error_exit = [](j_common_ptr common) {
            std::longjmp(static_cast<Decompressor*>(common->client_data)->failed, 1);
        };
        errors.emit_message = [](j_common_ptr common, int level) {
            // Level -1 is a warning. Levels 0 and above are trace messages and are ignored.
            if (level < 0) {
                std::longjmp(static_cast<Decompressor*>(common->client_data)->failed, 1);
            }
        };
        jpeg_create_decompress(&info);
        // The callbacks find this object through client_data.
        info.client_data = this;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

JpegImage::JpegImage() = default;
JpegImage::~JpegImage() = default;

const char* JpegImage::Draw(const std::uint8_t* data, std::size_t size, const RectHeader& rect,
                            FrameBitmap& frame, const PixelConverter& pixels) {
    if (!decompressor_) {
        decompressor_ = std::make_unique<Decompressor>();
    }
    Decompressor& d = *decompressor_;
    jpeg_decompress_struct& info = d.info;
    // Nothing with a destructor is made between here and the last libjpeg call.
    if (setjmp(d.failed) != 0) {
        jpeg_abort_decompress(&info);
        return Corrupt;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // Reads up to the start of the image data so the size can be checked before any pixels are
    // decoded.
    jpeg_read_header(&info, TRUE);
    if (info.image_width != static_cast<JDIMENSION>(rect.w) ||
        info.image_height != static_cast<JDIMENSION>(rect.h)) {
        jpeg_abort_decompress(&info);
        return WrongSize;
    }
    // RGB output gives three bytes per pixel, which is what the row buffer and the packing loop
    // assume.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    d.row.resize(static_cast<std::size_t>(rect.w) * 3);
    const int left = rect.x;
    // Clips to the frame. Rows below the frame are never read from libjpeg at all.
    const int right = std::min(rect.x + rect.w, frame.Width());
    const int bottom = std::min(rect.y + rect.h, frame.Height());
    const bool byteChannels = pixels.Format().redMax == 255 && pixels.Format().greenMax == 255 &&
                              pixels.Format().blueMax == 255;
    for (int y = rect.y; y < bottom; ++y) {
        JSAMPROW rows[1] = {d.row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        // A rectangle starting at or past the frame's right edge still reads its scanlines in
        // order, but draws nothing.
        if (left >= right) {
            continue;
        }
        std::uint32_t* out = frame.Row(y);
        const std::uint8_t* rgb = d.row.data() + static_cast<std::size_t>(left - rect.x) * 3;
        for (int x = left; x < right; ++x, rgb += 3) {
            // Packs 8-bit channels as opaque 0xFF alpha with red in bits 16-23, green in 8-15 and
            // blue in 0-7.
            out[x] = byteChannels ? 0xFF000000u | (std::uint32_t{rgb[0]} << 16) |
                                        (std::uint32_t{rgb[1]} << 8) | rgb[2]
                                  : QuantisedStored(pixels, rgb);
        }
    }
    // When rows were clipped at the bottom, some scanlines were never read. libjpeg does not allow
    // a finish then, so the image is aborted instead.
    if (info.output_scanline == info.output_height) {
        jpeg_finish_decompress(&info);
    } else {
        jpeg_abort_decompress(&info);
    }
    return nullptr;
}

} // namespace corvex::viewer
