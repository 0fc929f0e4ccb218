#pragma once

#include <string>

namespace corvex::viewer {
class FrameBitmap;
}

namespace corvex::probe {

// Writes the frame as a binary PPM (P6, 8 bits per channel). False when the file cannot be
// written.
bool WritePpm(const viewer::FrameBitmap& frame, const std::string& path);

} // namespace corvex::probe
