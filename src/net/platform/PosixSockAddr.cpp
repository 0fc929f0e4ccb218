#include "net/platform/PosixSockAddr.h"

#include "net/platform/PosixErrors.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace corvex::net::posix {

int ToSockaddr(const SockAddr* name, int namelen, sockaddr_in& out) {
    if (name == nullptr || namelen < static_cast<int>(sizeof(SockAddrIn))) {
        return WSAEFAULT;
    }
    // The caller's buffer may hold any record of the right size: its bytes are read as ours.
    std::array<std::byte, sizeof(SockAddrIn)> bytes;
    std::memcpy(bytes.data(), name, bytes.size());
    const auto in = std::bit_cast<SockAddrIn>(bytes);
    if (in.sin_family != AF_INET_) {
        return WSAEAFNOSUPPORT;
    }
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr = in.sin_addr.s_addr_;
    return 0;
}

int FromSockaddr(const sockaddr_in& in, SockAddr* name, int* namelen) {
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof(SockAddrIn))) {
        return WSAEFAULT;
    }
    SockAddrIn out;
    out.sin_family = AF_INET_;
    out.sin_port = in.sin_port;
    out.sin_addr.s_addr_ = in.sin_addr.s_addr;
    // The caller's buffer is raw storage for any record of the right size: our bytes go into
    // it as they are.
    std::memcpy(static_cast<void*>(name), &out, sizeof out);
    *namelen = sizeof out;
    return 0;
}

} // namespace corvex::net::posix
