#pragma once

#include "net/binding/SocketBinding.h"

#include <netinet/in.h>

namespace corvex::net::posix {

// Reads a caller's 16-byte IPv4 socket address; 0 or the error code.
int ToSockaddr(const SockAddr* name, int namelen, sockaddr_in& out);
// Writes an IPv4 socket address to a caller's buffer of *namelen bytes; 0 or the error code.
int FromSockaddr(const sockaddr_in& in, SockAddr* name, int* namelen);

} // namespace corvex::net::posix
