/*
 * Converts between the library's IPv4 and IPv6 address records and the system's sockaddr_in and
 * sockaddr_in6 kept in NativeAddress. Ports, flow info, scope and address bytes are copied as they
 * are, with no byte-order change. The family is read from the caller's buffer on the way in, and
 * taken from the stored family on the way out, where anything but AF_INET6 is written as IPv4.
 */
#include "net/platform/PosixSockAddr.h"

#include "net/platform/PosixErrors.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <netinet/in.h>

namespace corvex::net::posix {

namespace {

// The caller's buffer may hold any record of the right size: its bytes are read as ours.
template <class Record> Record ReadRecord(const SockAddr* name) {
    std::array<std::byte, sizeof(Record)> bytes;
    // Copying to a byte array and bit_cast avoids reading through a misaligned or differently
    // typed pointer.
    std::memcpy(bytes.data(), name, bytes.size());
    return std::bit_cast<Record>(bytes);
}

// The caller's buffer is raw storage for any record of the right size: our bytes go into it
// as they are.
template <class Record> int WriteRecord(const Record& record, SockAddr* name, int* namelen) {
    // A too-small buffer fails with *namelen left unchanged.
    if (name == nullptr || namelen == nullptr || *namelen < static_cast<int>(sizeof record)) {
        return WSAEFAULT;
    }
    std::memcpy(static_cast<void*>(name), &record, sizeof record);
    *namelen = sizeof record;
    return 0;
}

} // namespace

int ToSockaddr(const SockAddr* name, int namelen, NativeAddress& out) {
    // Every caller must give at least the IPv4 size; IPv6 is checked again once its family is
    // known.
    if (name == nullptr || namelen < static_cast<int>(sizeof(SockAddrIn))) {
        return WSAEFAULT;
    }
    out = NativeAddress{};
    // The family is read through the IPv4 layout for both families.
    const std::uint16_t family = ReadRecord<SockAddrIn>(name).sin_family;
    if (family == AF_INET_) {
        const auto in = ReadRecord<SockAddrIn>(name);
        sockaddr_in native{};
        native.sin_family = AF_INET;
        native.sin_port = in.sin_port;
        native.sin_addr.s_addr = in.sin_addr.s_addr_;
        std::memcpy(&out.storage, &native, sizeof native);
        out.length = sizeof native;
        return 0;
    }
    if (family != AF_INET6_) {
        return WSAEAFNOSUPPORT;
    }
    if (namelen < static_cast<int>(sizeof(SockAddrIn6))) {
        return WSAEFAULT;
    }
    const auto in = ReadRecord<SockAddrIn6>(name);
    sockaddr_in6 native{};
    native.sin6_family = AF_INET6;
    native.sin6_port = in.sin6_port;
    native.sin6_flowinfo = in.sin6_flowinfo;
    std::memcpy(native.sin6_addr.s6_addr, in.sin6_addr.s6_addr_, sizeof in.sin6_addr.s6_addr_);
    native.sin6_scope_id = in.sin6_scope_id;
    std::memcpy(&out.storage, &native, sizeof native);
    out.length = sizeof native;
    return 0;
}

int FromSockaddr(const NativeAddress& in, SockAddr* name, int* namelen) {
    if (in.storage.ss_family == AF_INET6) {
        sockaddr_in6 native;
        std::memcpy(&native, &in.storage, sizeof native);
        SockAddrIn6 out;
        out.sin6_port = native.sin6_port;
        out.sin6_flowinfo = native.sin6_flowinfo;
        std::memcpy(out.sin6_addr.s6_addr_, native.sin6_addr.s6_addr,
                    sizeof out.sin6_addr.s6_addr_);
        out.sin6_scope_id = native.sin6_scope_id;
        return WriteRecord(out, name, namelen);
    }
    // Any family other than AF_INET6 is written as IPv4.
    sockaddr_in native;
    std::memcpy(&native, &in.storage, sizeof native);
    SockAddrIn out;
    out.sin_port = native.sin_port;
    out.sin_addr.s_addr_ = native.sin_addr.s_addr;
    return WriteRecord(out, name, namelen);
}

} // namespace corvex::net::posix
