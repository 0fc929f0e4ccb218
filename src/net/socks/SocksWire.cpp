#include "net/socks/SocksWire.h"

namespace corvex::net::socks {

namespace {

constexpr std::uint8_t CommandConnect = 1;

void Append(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

void AppendPort(Bytes& out, std::uint16_t port) {
    out.push_back(static_cast<std::uint8_t>(port >> 8));
    out.push_back(static_cast<std::uint8_t>(port & 0xFF));
}

// A field with a one-byte length in front.
void AppendCounted(Bytes& out, const std::string& text) {
    out.push_back(static_cast<std::uint8_t>(text.size()));
    Append(out, text);
}

// A field ended by a zero byte.
void AppendTerminated(Bytes& out, const std::string& text) {
    Append(out, text);
    out.push_back(0);
}

Bytes Socks4Head(std::uint16_t port) {
    Bytes out{Version4, CommandConnect};
    AppendPort(out, port);
    return out;
}

} // namespace

std::string RequestFieldProblem(const std::string& level, bool usercodeAuthentication,
                                const std::string& usercode, const std::string& password,
                                const std::string& host) {
    const std::string limit = " is longer than " + std::to_string(MaxFieldLength) + " bytes";
    const bool socks4 = level.front() == '4';
    const bool sendsHost = level != "4";
    const bool sendsUsercode = socks4 || usercodeAuthentication;
    if (sendsHost && host.size() > MaxFieldLength)
        return "socks host name" + limit;
    if (sendsUsercode && usercode.size() > MaxFieldLength)
        return "socks user code" + limit;
    if (!socks4 && usercodeAuthentication && password.size() > MaxFieldLength)
        return "socks password" + limit;
    if (socks4 && usercode.find('\0') != std::string::npos)
        return "socks user code holds a zero byte";
    if (socks4 && sendsHost && host.find('\0') != std::string::npos)
        return "socks host name holds a zero byte";
    return {};
}

Bytes Greeting(std::uint8_t method) {
    return {Version5, 1, method};
}

Bytes UsercodeRequest(const std::string& usercode, const std::string& password) {
    Bytes out{UsercodeVersion};
    AppendCounted(out, usercode);
    AppendCounted(out, password);
    return out;
}

Bytes Socks5ConnectRequest(const std::string& host, std::uint16_t port) {
    Bytes out{Version5, CommandConnect, 0, AddressDomainName};
    AppendCounted(out, host);
    AppendPort(out, port);
    return out;
}

Bytes Socks4ConnectRequest(std::uint16_t port, std::uint32_t address, const std::string& userId) {
    Bytes out = Socks4Head(port);
    // The address is already in network order: its bytes go out as they lie in memory.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
    out.insert(out.end(), bytes, bytes + sizeof address);
    AppendTerminated(out, userId);
    return out;
}

Bytes Socks4AConnectRequest(std::uint16_t port, const std::string& userId,
                            const std::string& host) {
    Bytes out = Socks4Head(port);
    out.insert(out.end(), {0, 0, 0, 1});
    AppendTerminated(out, userId);
    AppendTerminated(out, host);
    return out;
}

std::size_t Socks5ReplyLength(const std::uint8_t* reply, std::size_t count) {
    constexpr std::size_t TypeSeen = 5;
    if (count < TypeSeen)
        return 0;
    switch (reply[3]) {
    case AddressIPv4:
        return 10;
    case AddressDomainName:
        return 7 + static_cast<std::size_t>(reply[4]);
    default:
        return TypeSeen;
    }
}

} // namespace corvex::net::socks
