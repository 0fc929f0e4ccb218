#pragma once

#include "net/platform/PosixSocket.h"

namespace corvex::net::posix {

// Asynchronous selection: readiness of a socket becomes FD_* notifications for its target,
// with the re-enabling rules of the socket library. Everything here runs on the thread of
// the loop the socket was selected on.

// Directs the socket's notifications to window (events 0 stops them) and makes it
// non-blocking.
int Select(PosixSocket& socket, TWindow window, std::uint32_t msg, long events);
// Posts what has become due and adjusts what the loop watches; call after every change.
void Reevaluate(PosixSocket& socket);
// Completes a non-blocking connect that has finished.
void CheckConnect(PosixSocket& socket);
// Stops watching the socket (it is being closed).
void Detach(PosixSocket& socket);

} // namespace corvex::net::posix
