#pragma once

#include "streams/RgbFrame.h"
#include "viewer/FrameBitmap.h"

namespace corvex::support {

// The viewer's frame bitmap as 0xRRGGBB values, for comparison with a stream's final frame.
RgbFrame RgbFrameOf(const viewer::FrameBitmap& bitmap);

} // namespace corvex::support
