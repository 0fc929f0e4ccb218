#pragma once

// The socket library binding: thirty-two entry points, thirty with WinSock 1.1 meaning and the
// two address-text conversions of later versions (inet_pton, inet_ntop) for IPv6, bound by name
// through LoadSocketProc on first use. Constants and records are our own definitions of the
// values the socket component uses.

#include "net/base/UniqueFd.h"
#include "net/loop/EventLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>

// Optimised glibc builds define the byte-order functions as macros too, which would
// rewrite the forwarders' names below; the functions stay declared.
#undef htons
#undef ntohs
#undef htonl
#undef ntohl

namespace corvex::net {

using TSocket = std::intptr_t;
constexpr TSocket INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
using TLookupHandle = std::uintptr_t; // 0: the request could not be started

// Asynchronous selection event bits.
constexpr int FD_READ = 1;
constexpr int FD_WRITE = 2;
constexpr int FD_OOB = 4;
constexpr int FD_ACCEPT = 8;
constexpr int FD_CONNECT = 16;
constexpr int FD_CLOSE = 32;

// Address families, socket types, protocols.
constexpr int AF_INET_ = 2;
constexpr int AF_INET6_ = 23;
constexpr int SOCK_STREAM_ = 1;
constexpr int SOCK_DGRAM_ = 2;
constexpr int SOCK_RAW_ = 3;
constexpr int IPPROTO_TCP_ = 6;
constexpr int IPPROTO_UDP_ = 17;

// Option levels and names as the component passes them; the provider maps them.
constexpr int SOL_SOCKET_ = 0xFFFF;
constexpr int SO_REUSEADDR_ = 4;
constexpr int SO_KEEPALIVE_ = 8;
constexpr int SO_BROADCAST_ = 32;
constexpr int SO_LINGER_ = 128;
constexpr int TCP_NODELAY_ = 1; // at level IPPROTO_TCP_
constexpr int IPPROTO_IP_ = 0;
constexpr int IP_MULTICAST_IF_ = 2;
constexpr int IP_MULTICAST_TTL_ = 3;
constexpr int IP_ADD_MEMBERSHIP_ = 5;

constexpr int MSG_OOB_ = 1;
constexpr int MSG_PEEK_ = 2;
constexpr long FIONREAD_ = 0x4004667F;
constexpr long FIONBIO_ = 0x8004667EL;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// Platform error codes (the numbers the component reports).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// Records, laid out as the component reads them (all addresses and ports in network order).
struct InAddr {
    std::uint32_t s_addr_ = 0;
};
struct SockAddrIn { // 16 bytes
    std::uint16_t sin_family = AF_INET_;
    std::uint16_t sin_port = 0;
    InAddr sin_addr;
    std::uint8_t sin_zero[8] = {};
};
struct In6Addr {
    std::uint8_t s6_addr_[16] = {};
};
struct SockAddrIn6 { // 28 bytes
    std::uint16_t sin6_family = AF_INET6_;
    std::uint16_t sin6_port = 0;
    std::uint32_t sin6_flowinfo = 0;
    In6Addr sin6_addr;
    std::uint32_t sin6_scope_id = 0;
};
// The room an address of text form needs, its terminating zero included.
constexpr int INET6_ADDRSTRLEN_ = 46;
struct SockAddr {
    std::uint16_t sa_family = 0;
    char sa_data[14] = {};
};
struct Linger {
    std::uint16_t l_onoff = 0;
    std::uint16_t l_linger = 0;
};
struct IpMreq {
    InAddr imr_multiaddr;
    InAddr imr_interface;
};
struct WSAData {
    std::uint16_t wVersion = 0;
    std::uint16_t wHighVersion = 0;
    char szDescription[257] = {};
    char szSystemStatus[129] = {};
};
// Host record; the asynchronous lookups lay it out inside the caller's buffer.
struct HostEnt {
    char* h_name = nullptr;
    char** h_aliases = nullptr;
    std::int16_t h_addrtype = 0;
    std::int16_t h_length = 0;
    char** h_addr_list = nullptr;
};
struct ServEnt {
    char* s_name = nullptr;
    char** s_aliases = nullptr;
    std::int16_t s_port = 0; // network order
    char* s_proto = nullptr;
};
struct ProtoEnt {
    char* p_name = nullptr;
    char** p_aliases = nullptr;
    std::int16_t p_proto = 0;
};

// The message target ("window") that asynchronous selection and lookups report to.
using TWindow = TargetId;

// The entry points' pointer types: PFN_socket is the type of socket's address, and so on.
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments)                                   \
    using PFN_##name = result(*) parameters;
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY

constexpr std::uint32_t INADDR_NONE_ = 0xFFFFFFFFu;

// A loadable socket library: what "wsock32.dll" is on the original platform.
class SocketLibrary {
public:
    virtual ~SocketLibrary() = default;
    // Address of the named entry point, or nullptr (then LastError() tells why).
    virtual void* GetProc(const std::string& name) = 0;
    virtual int LastError() const = 0;
};

// Loads the library; on failure returns nullptr and sets error.
using SocketLibraryLoader = std::function<std::unique_ptr<SocketLibrary>(int& error)>;

// The library the family is built with, loaded when no other loader is set. The binding
// does not pick it: it is defined where the family is put together, with the direct calls
// below.
std::unique_ptr<SocketLibrary> LoadDefaultSocketLibrary(int& error);
// Tests swap the loader (a library that cannot load, or lacks an entry point). Unloads the
// current library first. Passing an empty function restores the default library.
void SetSocketLibraryLoader(SocketLibraryLoader loader);

// Makes sure the library is loaded and started, then returns the named entry point
// (nullptr for an empty name). Raises ESocketException with the binding's messages.
void* LoadSocketProc(const std::string& name);
void UnloadSocketLibrary();
bool SocketLibraryLoaded();

// Count of live socket components (atomic).
void IncrementSocketInstanceCount();
// Decrements; unloads the library when the count drops below 1. Returns the new count.
int DecrementSocketInstanceCount();
int SocketInstanceCount();

// The forwarders: one per entry point, same parameters and result.
namespace ws {
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments) result name parameters;
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY
} // namespace ws

// The direct calls into the default library, which do not load it: the multicast code's two,
// with the meaning of their entry points, and the adoption of a connected stream socket made
// outside the library (a socketpair end, say), which the library then owns; INVALID_SOCKET
// when the library is not started.
namespace direct {
int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen);
std::uint32_t inet_addr(const char* cp);
TSocket AdoptStream(UniqueFd stream);
} // namespace direct

} // namespace corvex::net
