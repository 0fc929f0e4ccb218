#pragma once

#include "rfb/LoopbackPeer.h"

#include <string>
#include <vector>

namespace corvex::viewer::test {

// The bytes and events of a 3.7 or 3.8 log-on, for scripted negotiations.

// "RFB 003.00<minor>\n".
std::string VersionLine(int minor);
// The server's version and its security type list.
Bytes OfferTypes(int minor, const Bytes& types);
// A reason: its 32-bit length, then its text.
void PutReason(Bytes& out, const std::string& reason);
// The control's answer to the server's version.
Bytes ClientVersion(int minor);
// The events of the end of a log-on onto a 64 x 32 desktop named "desk", after these.
std::vector<std::string> LoggedOn(std::vector<std::string> events);

} // namespace corvex::viewer::test
