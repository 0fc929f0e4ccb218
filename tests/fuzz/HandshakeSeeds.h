#pragma once

#include "rfb/LoopbackPeer.h"
#include "viewer/SessionSecurity.h"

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

// Streams for a viewer under one encryption policy.
struct PolicyStreams {
    EncryptionPolicy policy;
    NamedStreams streams;
};
// VeNCrypt negotiations up to the start of TLS (whose handshake the bytes after it fail), and
// Plain without TLS where the policy allows it, going on to an update.
std::vector<PolicyStreams> VeNCryptHandshakes();
// VeNCrypt versions, subtype lists and acknowledgements no session can use.
std::vector<PolicyStreams> HostileVeNCryptHandshakes();

} // namespace corvex::viewer::fuzz
