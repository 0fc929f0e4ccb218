/*
 * Converts the viewer's bitmap, row by row, into an RgbFrame of width times height values stored
 * top row first.
 */
#include "streams/BitmapFrame.h"

namespace corvex::support {

RgbFrame RgbFrameOf(const viewer::FrameBitmap& bitmap) {
    RgbFrame frame;
    frame.width = bitmap.Width();
    frame.height = bitmap.Height();
    frame.pixels.reserve(static_cast<std::size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < frame.width; ++x)
            frame.pixels.push_back(row[x] & 0xFFFFFFu);
    }
    return frame;
}

} // namespace corvex::support
