#pragma once

#include "HandshakeSeeds.h"

namespace corvex::viewer::fuzz {

// A session of the extended clipboard: the server's caps, peek, request, notify and provide
// of text (UTF-8 with CR LF line ends) and of other formats, then an update.
test::Bytes ClipboardSession();
// Extended clipboard messages no session can use, each followed by an update: lengths too
// short for the flags or past what follows, caps cut short, provides that are not zlib, stop
// early, announce more than they hold or far more than the viewer takes (a zlib bomb).
NamedStreams ClipboardHostileSessions();

} // namespace corvex::viewer::fuzz
