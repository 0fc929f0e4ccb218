#pragma once

#include "HandshakeSeeds.h"
#include "viewer/PixelFormat.h"

namespace corvex::viewer::fuzz {

// Two updates of Tight rectangles in the format in force: fill, JPEG (where the format allows
// it), and basic compression with every filter, on all four zlib streams, with resets.
test::Bytes TightSession(const PixelFormat& format);
// Tight data that must end the session: unknown methods and filters, palettes and indices out
// of range, lengths past the rectangle, zlib data that is not or of the wrong size, and JPEG
// images that are damaged or of another size.
NamedStreams TightHostileSessions(const PixelFormat& format);

} // namespace corvex::viewer::fuzz
