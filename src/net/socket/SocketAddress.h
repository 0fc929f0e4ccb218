#pragma once

#include "net/binding/SocketBinding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvex::net {

// The address a socket connects, binds or sends to, in the socket library's layout: an IPv4
// record (SockAddrIn) or an IPv6 one (SockAddrIn6). IPv4 0.0.0.0 with port 0 at first.
class SocketAddress {
public:
    SocketAddress() = default;
    explicit SocketAddress(const SockAddrIn& ipv4) : record_(ipv4) {}
    explicit SocketAddress(std::uint32_t ipv4); // network order
    explicit SocketAddress(const In6Addr& ipv6);
    // The record the library wrote into a buffer of length bytes; none when it is neither.
    static std::optional<SocketAddress> FromRecord(const SockAddrIn6& buffer, int length);

    int Family() const;
    std::uint16_t Port() const; // network order
    void SetPort(std::uint16_t networkOrder);
    // The IPv4 address in network order; none for an IPv6 one.
    std::optional<std::uint32_t> Ipv4() const;
    // Dotted for IPv4, the usual short form for IPv6.
    std::string Text() const;

    // The record as the library takes it.
    const SockAddr* Record() const;
    int RecordSize() const;

private:
    std::variant<SockAddrIn, SockAddrIn6> record_;
};

// An IPv6 address in text, without brackets or spaces: its bytes, or none.
std::optional<In6Addr> Ipv6FromText(const std::string& text);

} // namespace corvex::net
