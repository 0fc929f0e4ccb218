#pragma once

#include "rfb/LoopbackPeer.h"

#include <string>
#include <utility>
#include <vector>

namespace corvex::viewer::fuzz {

// Named server streams, each from the version text on.
using NamedStreams = std::vector<std::pair<std::string, test::Bytes>>;

// Handshakes a real server may send: security None and VNC authentication that go on to an
// update, refusals with their reasons, a server that goes away halfway, and a peer that is no
// VNC server at all.
NamedStreams HandshakeSessions();
// ServerInit messages with frame sizes and desktop name lengths that no session can use.
NamedStreams HostileHandshakes();

} // namespace corvex::viewer::fuzz
