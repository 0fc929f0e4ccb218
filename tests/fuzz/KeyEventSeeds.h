#pragma once

#include "HandshakeSeeds.h"

namespace corvex::viewer::fuzz {

// Updates in which the server says it wants keys with their scan codes by rectangles of every
// odd position and size, between pixel rectangles (of this many bytes a pixel) that must still
// be read in step.
NamedStreams ScanCodeWordSessions(int bytesPerPixel);

} // namespace corvex::viewer::fuzz
