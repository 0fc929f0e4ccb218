#pragma once

#include "HandshakeSeeds.h"

namespace corvex::viewer::fuzz {

// The server's desktop layouts as a following client meets them: its own layout of two
// screens, the answer to a request with a new size, refusals, and a CopyRect in the new frame.
test::Bytes DesktopLayoutSession();
// Layouts that make no sense or end the session: no screen, the most screens all outside the
// desktop, empty and huge desktops, and a layout cut short by the end of the stream.
NamedStreams DesktopLayoutHostileSessions();

} // namespace corvex::viewer::fuzz
