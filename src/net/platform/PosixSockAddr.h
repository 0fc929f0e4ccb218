#pragma once

#include "net/binding/SocketBinding.h"

#include <sys/socket.h>

namespace corvex::net::posix {

// A system socket address of either family, with its length.
struct NativeAddress {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Reads a caller's socket address: a 16-byte IPv4 or a 28-byte IPv6 one; 0 or the error code.
int ToSockaddr(const SockAddr* name, int namelen, NativeAddress& out);
// Writes a socket address to a caller's buffer of *namelen bytes, which must hold the record of
// its family; 0 or the error code.
int FromSockaddr(const NativeAddress& in, SockAddr* name, int* namelen);

} // namespace corvex::net::posix
