#pragma once

#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <memory>

namespace corvex::e2e {

// The photo-like desktop on the server's screen (on which servers choose JPEG), kept there
// while the object lives.
std::unique_ptr<ChildProcess> ShowPhoto(const VncTestServer& server, const TempDir& dir);

} // namespace corvex::e2e
