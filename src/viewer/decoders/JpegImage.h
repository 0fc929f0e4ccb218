#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvex::viewer {

class FrameBitmap;
class PixelConverter;
struct RectHeader;

// Decodes JFIF images into the frame. One decompressor serves every image of a session.
class JpegImage {
public:
    JpegImage();
    ~JpegImage();
    JpegImage(const JpegImage&) = delete;
    JpegImage& operator=(const JpegImage&) = delete;

    // Decodes the image of `size` bytes at `data`, which must be exactly the rectangle's size,
    // into the rectangle, with colours as the format in force shows them. Rows below the frame
    // are not decoded. Returns nullptr when done, else why the image cannot be shown.
    const char* Draw(const std::uint8_t* data, std::size_t size, const RectHeader& rect,
                     FrameBitmap& frame, const PixelConverter& pixels);

private:
    struct Decompressor;
    std::unique_ptr<Decompressor> decompressor_; // made at the first image
};

} // namespace corvex::viewer
