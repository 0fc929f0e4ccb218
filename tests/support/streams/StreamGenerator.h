#pragma once

#include "streams/Stream.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvex::support {

// The encodings the generator writes: raw, copyrect, rre, corre, hextile.
std::vector<std::string> GeneratedEncodings();

// A synthetic stream of a desktop-like screen: full-frame updates with moving windows (at
// least four, more while the stream is under enoughBytes),
// or, for copyrect, a full frame followed by updates that scroll the screen up with CopyRect
// and send the uncovered strip as Raw. Rectangles are cut as servers cut them: bands of at
// most 65536 pixels (CoRRE: 48 x 48 blocks).
Stream GenerateStream(const std::string& encoding, const StreamFormat& format, int width = 1920,
                      int height = 1080, std::size_t enoughBytes = 8'000'000);

} // namespace corvex::support
