#pragma once

#include "net/binding/SocketBinding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::net::posix {

// What a host lookup found (IPv4 addresses in network order).
struct HostRecord {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::uint32_t> addresses;
};

// Blocking lookups through the system resolver; 0 or the library's error code.
int ResolveName(const std::string& name, HostRecord& record);
int ResolveAddress(std::uint32_t address, HostRecord& record);

// Lays a HostEnt out at the start of buf, with everything it points to after it, all
// inside the buffer. Returns the number of bytes needed; buf is written only when they fit
// in buflen.
std::size_t LayOutHostEnt(const HostRecord& record, char* buf, std::size_t buflen);

} // namespace corvex::net::posix
