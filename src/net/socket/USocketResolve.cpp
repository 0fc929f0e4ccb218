// The address, port and protocol texts: their setters, their synchronous resolution and the
// resolution steps of the ways a socket opens.

#include "net/socket/USocket.h"

#include <algorithm>
#include <cstring>

namespace corvex::net {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Control characters and spaces at both ends are dropped.
std::string Trim(const std::string& s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ')
        --last;
    return s.substr(first, last - first);
}

// Decimal digits after leading spaces, up to the first non-digit; 0 when there are none.
// No sign and no range check: the value wraps like a 32-bit integer.
int LeadingNumber(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::uint32_t value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
        value = value * 10 + static_cast<std::uint32_t>(s[i] - '0');
    return static_cast<int>(value);
}

// Longer texts make the resolvers throw before any lookup; MaxPortLength bounds protocol texts
// too.
constexpr std::size_t MaxHostLength = 256;
constexpr std::size_t MaxPortLength = 31;

} // namespace

bool IsDottedAddress(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && s[i] == '.')
        return false;
    int dots = 0;
    unsigned octet = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.') {
            ++dots;
            // Checks the finished part and that a digit follows the dot, so "1..2.3.4" and
            // "1.2.3.4." are refused.
            if (dots > 3 || octet > 255 || i + 1 == s.size() || !IsDigit(s[i + 1]))
                return false;
            octet = 0;
        } else if (IsDigit(c)) {
            // Saturates: anything above 255 is refused anyway.
            octet = std::min(octet * 10 + static_cast<unsigned>(c - '0'), 256u);
        } else {
            while (i < s.size() && s[i] == ' ')
                ++i;
            if (i < s.size())
                return false;
            break;
        }
    }
    return dots == 3 && octet <= 255;
}

// Returns an IPv4 address in network byte order: from inet_addr for dotted text, otherwise the
// first address gethostbyname lists. Every failure throws ESocketException.
std::uint32_t USocketResolveHost(const std::string& inAddr) {
    if (inAddr.empty() || inAddr.size() > MaxHostLength)
        throw ESocketException("USocketResolveHost: '" + inAddr + "' Invalid Hostname.");
    const std::string host = Trim(inAddr);
    if (IsDottedAddress(inAddr)) {
        const std::uint32_t address = ws::inet_addr(host.c_str());
        if (address == INADDR_NONE_ && host != "255.255.255.255")
            throw ESocketException("USocketResolveHost: '" + inAddr + "' Invalid IP address.");
        return address;
    }
    const HostEnt* entry = ws::gethostbyname(host.c_str());
    // Only IPv4-sized entries are taken; an entry with no address or another length reports
    // WSANO_DATA.
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr ||
        entry->h_length != sizeof(std::uint32_t)) {
        const int code = entry == nullptr ? ws::WSAGetLastError() : WSANO_DATA;
        throw ESocketException("USocketResolveHost: Cannot convert host address '" + inAddr +
                               "', Error #" + std::to_string(code));
    }
    std::uint32_t address = 0;
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return address;
}

int USocketResolvePort(const std::string& port, const std::string& proto) {
    if (port.empty() || port.size() > MaxPortLength)
        throw ESocketException("USocketResolvePort: Invalid Port.");
    if (proto.empty() || proto.size() > MaxPortLength)
        throw ESocketException("USocketResolvePort: Invalid Proto.");
    // Text starting with a digit is read as a number without any lookup. "80x" gives 80, and
    // "99999" is not refused here; PortNumber later masks it to 34463.
    if (IsDigit(port[0]))
        return LeadingNumber(port);
    const std::string service = Trim(port);
    const std::string protocol = Trim(proto);
    const ServEnt* entry =
        ws::getservbyname(service.c_str(), protocol.empty() ? nullptr : protocol.c_str());
    if (entry == nullptr)
        throw ESocketException("USocketResolvePort: Cannot convert port '" + port + "', Error #" +
                               std::to_string(ws::WSAGetLastError()));
    // s_port holds the port in network byte order; ntohs turns it into the plain number.
    return ws::ntohs(static_cast<std::uint16_t>(entry->s_port));
}

int USocketResolveProto(const std::string& proto) {
    if (proto.empty() || proto.size() > MaxPortLength)
        throw ESocketException("USocketResolveProto: Invalid Protocol.");
    const std::string name = Trim(proto);
    // Numeric text skips the lookup, as with ports, but here only after trimming.
    if (!name.empty() && IsDigit(name[0]))
        return LeadingNumber(name);
    const ProtoEnt* entry = ws::getprotobyname(name.c_str());
    if (entry == nullptr)
        throw ESocketException("USocketResolveProto: Cannot convert protocol '" + proto +
                               "', Error #" + std::to_string(ws::WSAGetLastError()));
    return entry->p_proto;
}

int TCustomUSocket::PortNumber(const std::string& port) const {
    // Masked to 16 bits, so values that USocketResolvePort does not range-check still fit in
    // sin_port.
    return USocketResolvePort(port, proto_) & 0xFFFF;
}

SockAddrIn TCustomUSocket::Endpoint(const std::string& host, const std::string& port) const {
    SockAddrIn endpoint;
    endpoint.sin_port = ws::htons(static_cast<std::uint16_t>(PortNumber(port)));
    endpoint.sin_addr.s_addr_ = USocketResolveHost(host);
    return endpoint;
}

// Resolved once and cached behind protoValid_, which SetProto clears. socketTypeOf lets the caller
// choose the socket type for the protocol number.
void TCustomUSocket::ResolveProto(int (*socketTypeOf)(int protocol)) {
    if (protoValid_)
        return;
    protoNumber_ = USocketResolveProto(proto_);
    socketType_ = socketTypeOf(protoNumber_);
    protoValid_ = true;
}

void TCustomUSocket::ResolvePort() {
    if (portValid_)
        return;
    portNumber_ = PortNumber(port_);
    // Stored in network byte order inside remoteSockAddr_; ResolveAddr carries the port over when
    // it replaces the address, so the two steps can run in either order.
    remoteSockAddr_.SetPort(ws::htons(static_cast<std::uint16_t>(portNumber_)));
    portValid_ = true;
}

void TCustomUSocket::ResolveLocalPort() {
    if (localPortValid_)
        return;
    localPortNumber_ = PortNumber(localPort_);
    localPortValid_ = true;
}

void TCustomUSocket::ResolveAddr() {
    if (addrValid_)
        return;
    // An IPv6 address is taken as it is; any other text is an IPv4 address or a name.
    const std::uint16_t port = remoteSockAddr_.Port();
    const std::optional<In6Addr> ipv6 = Ipv6FromText(addr_);
    remoteSockAddr_ = ipv6 ? SocketAddress(*ipv6) : SocketAddress(USocketResolveHost(addr_));
    // Put back, so a port that ResolvePort stored earlier survives the new address.
    remoteSockAddr_.SetPort(port);
    addrValid_ = true;
}

void TCustomUSocket::SetAddr(const std::string& value) {
    // An equal value returns at once, even on an open socket, so assigning the current text never
    // reports an error.
    if (addrSet_ && value == addr_)
        return;
    if (state_ != wsClosed) {
        ReportError("Cannot change Addr if not closed");
        return;
    }
    addr_ = Trim(value);
    addrSet_ = !addr_.empty();
    if (addrSet_)
        addrValid_ = false;
}

void TCustomUSocket::SetPort(const std::string& value) {
    if (portSet_ && value == port_)
        return;
    if (state_ != wsClosed) {
        ReportError("Cannot change Port if not closed");
        return;
    }
    port_ = Trim(value);
    portSet_ = !port_.empty();
    if (portSet_)
        portValid_ = false;
}

void TCustomUSocket::SetProto(const std::string& value) {
    if (protoSet_ && value == proto_)
        return;
    if (state_ != wsClosed) {
        ReportError("Cannot change Proto if not closed");
        return;
    }
    proto_ = Trim(value);
    protoSet_ = !proto_.empty();
    if (protoSet_)
        protoValid_ = false;
}

void TCustomUSocket::SetLocalPort(const std::string& value) {
    if (state_ != wsClosed) {
        ReportError("Cannot change LocalPort if not closed");
        return;
    }
    // Unlike Port, the text is neither trimmed nor compared, and every assignment forces
    // ResolveLocalPort to resolve it again.
    localPort_ = value;
    localPortValid_ = false;
}

void TCustomUSocket::SetLocalAddr(const std::string& value) {
    if (state_ != wsClosed) {
        ReportError("Cannot change LocalAddr if not closed");
        return;
    }
    localAddr_ = value.empty() ? "0.0.0.0" : value;
}

} // namespace corvex::net
