#pragma once

#include "net/platform/PosixSocket.h"

namespace corvex::net::posix {

// Closing a non-blocking stream socket that has a linger time never waits: while the peer
// has not yet acknowledged everything sent, the end of the stream included, and the linger
// time, counted from the first refused close, has not run out, the close is refused with
// would-block and the socket stays as it was. The close that follows lets the system finish
// whatever is left in the background, as it does once a linger time has run out.

// Whether a close of the socket must be refused for now.
bool LingerRuns(PosixSocket& socket);
// Makes the coming close of the descriptor return at once.
void EndLinger(const PosixSocket& socket);

} // namespace corvex::net::posix
