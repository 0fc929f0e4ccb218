/*
 * Holds either an IPv4 or an IPv6 record in a variant. The constructors fill only the address, and
 * SetPort writes a network-order port into whichever record is held. FromRecord rebuilds an
 * address from a buffer that a library call filled. Record and RecordSize pass the held record and
 * its size to socket library calls, and Text formats it with the library's converters.
 */
#include "net/socket/SocketAddress.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace corvex::net {

SocketAddress::SocketAddress(std::uint32_t ipv4) {
    SockAddrIn record;
    record.sin_addr.s_addr_ = ipv4;
    record_ = record;
}

SocketAddress::SocketAddress(const In6Addr& ipv6) {
    SockAddrIn6 record;
    record.sin6_addr = ipv6;
    record_ = record;
}

std::optional<SocketAddress> SocketAddress::FromRecord(const SockAddrIn6& buffer, int length) {
    // Both records begin with their family.
    if (buffer.sin6_family == AF_INET6_ && length >= static_cast<int>(sizeof(SockAddrIn6))) {
        // IPv6 is tried first; an AF_INET6_ buffer shorter than the whole IPv6 record fails the
        // IPv4 test below too and yields none.
        SocketAddress address(buffer.sin6_addr);
        address.SetPort(buffer.sin6_port);
        return address;
    }
    if (buffer.sin6_family == AF_INET_ && length >= static_cast<int>(sizeof(SockAddrIn))) {
        // The IPv4 record sits at the front of the larger IPv6-shaped buffer, so its bytes are
        // copied out and bit_cast rather than read through an IPv4 pointer to the IPv6 object.
        std::array<std::byte, sizeof(SockAddrIn)> bytes;
        std::memcpy(bytes.data(), &buffer, bytes.size());
        return SocketAddress(std::bit_cast<SockAddrIn>(bytes));
    }
    return std::nullopt;
}

int SocketAddress::Family() const {
    return std::holds_alternative<SockAddrIn6>(record_) ? AF_INET6_ : AF_INET_;
}

std::uint16_t SocketAddress::Port() const {
    return std::visit(
        [](const auto& record) -> std::uint16_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, SockAddrIn6>)
                return record.sin6_port;
            else
                return record.sin_port;
        },
        record_);
}

void SocketAddress::SetPort(std::uint16_t networkOrder) {
    if (auto* ipv6 = std::get_if<SockAddrIn6>(&record_))
        ipv6->sin6_port = networkOrder;
    else
        std::get<SockAddrIn>(record_).sin_port = networkOrder;
}

std::optional<std::uint32_t> SocketAddress::Ipv4() const {
    if (const auto* ipv4 = std::get_if<SockAddrIn>(&record_))
        return ipv4->sin_addr.s_addr_;
    return std::nullopt;
}

std::string SocketAddress::Text() const {
    if (const auto* ipv4 = std::get_if<SockAddrIn>(&record_)) {
        const char* text = ws::inet_ntoa(ipv4->sin_addr);
        // A null from inet_ntoa becomes an empty string.
        return text != nullptr ? text : std::string();
    }
    char text[INET6_ADDRSTRLEN_] = {};
    const char* written =
        ws::inet_ntop(AF_INET6_, &std::get<SockAddrIn6>(record_).sin6_addr, text, sizeof text);
    return written != nullptr ? written : std::string();
}

const SockAddr* SocketAddress::Record() const {
    // The pointer is into this object's variant storage and is valid only while the object lives
    // and holds the same alternative.
    return std::visit([](const auto& record) { return reinterpret_cast<const SockAddr*>(&record); },
                      record_);
}

int SocketAddress::RecordSize() const {
    return std::visit([](const auto& record) { return static_cast<int>(sizeof record); }, record_);
}

std::optional<In6Addr> Ipv6FromText(const std::string& text) {
    In6Addr address;
    // Requiring a colon rejects dotted IPv4 text, and inet_pton returns 1 only on success.
    if (text.find(':') == std::string::npos ||
        ws::inet_pton(AF_INET6_, text.c_str(), &address) != 1)
        return std::nullopt;
    return address;
}

} // namespace corvex::net
