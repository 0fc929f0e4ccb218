#pragma once

#include "HandshakeSeeds.h"
#include "viewer/PixelFormat.h"

namespace corvex::viewer::fuzz {

// A session with pipelined pacing: continuous updates offered and ended, fence requests and
// answers with payloads from none to the longest, and updates between them in the format in
// force.
test::Bytes PushSession(const PixelFormat& format);
// Fences whose payload is longer than allowed, and a stream that ends inside a fence.
NamedStreams PushHostileSessions();

} // namespace corvex::viewer::fuzz
