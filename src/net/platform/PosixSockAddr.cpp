#include "net/platform/PosixSockAddr.h"

#include "net/platform/PosixErrors.h"

#include <cstring>

namespace corvex::net::posix {

int ToSockaddr(const SockAddr* name, int namelen, sockaddr_in& out) {
    if (name == nullptr || namelen < static_cast<int>(sizeof(SockAddrIn))) {
        return WSAEFAULT;
    }
    SockAddrIn in;
    std::memcpy(&in, name, sizeof in);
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
    std::memcpy(name, &out, sizeof out);
    *namelen = sizeof out;
    return 0;
}

} // namespace corvex::net::posix
