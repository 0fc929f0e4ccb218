#pragma once

#include "streams/PixelImage.h"
#include "wire/ByteWriter.h"

namespace corvex::support {

// Rectangle encoders: each writes one rectangle header and its payload. RRE and CoRRE fall
// back to a Raw rectangle when their sub-rectangles would take more bytes than the pixels.
void WriteRawRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out);
void WriteCopyRect(const Rect& rect, int srcX, int srcY, ByteWriter& out);
void WriteRreRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out);
// rect must be at most 255 x 255.
void WriteCoRreRect(const PixelImage& image, const Rect& rect, int bytesPerPixel, ByteWriter& out);
// Per 16 x 16 tile: background only, background + foreground sub-rectangles, coloured
// sub-rectangles, or raw pixels where that is smaller.
void WriteHextileRect(const PixelImage& image, const Rect& rect, int bytesPerPixel,
                      ByteWriter& out);

} // namespace corvex::support
