#pragma once

#include "streams/Stream.h"

#include <string>
#include <vector>

namespace corvex::support {

// The recorded real-server streams: NAME.rfb.xz (the bytes), NAME.json (size, pixel format,
// encoding, rectangle pixels) and NAME.final.ppm.xz (the frame after the whole stream).
// Raw, CopyRect, RRE, CoRRE and Hextile:
std::vector<std::string> RecordedStreamNames();
// ZRLE, with one full update of a photo-like desktop at 32 and 8 bits per pixel:
std::vector<std::string> RecordedZrleStreamNames();
// Lossless Tight from Xvnc: a changing screen, and one full update of the photo-like desktop:
std::vector<std::string> RecordedTightStreamNames();
// Loads one stream from dir; throws std::runtime_error when a file is missing or malformed.
Stream LoadRecordedStream(const std::string& dir, const std::string& name);
// The same without the final frame (for making it).
Stream LoadRecordedStreamBytes(const std::string& dir, const std::string& name);

} // namespace corvex::support
