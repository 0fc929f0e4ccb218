/*
 * Builds the SOCKS 4, 4A and 5 client messages as byte vectors and checks beforehand that the
 * strings they would carry fit. Every builder goes through the local Request, which reserves the
 * whole length once and appends fields front to back, so each public function computes its length
 * from the same fields it then writes. Socks5ReplyLength reads only the reply's address type and,
 * for a domain name, its length byte, so a caller can tell how much to gather before the whole
 * reply is in.
 */
#include "net/socks/SocksWire.h"

#include <array>
#include <bit>

namespace corvex::net::socks {

namespace {

constexpr std::uint8_t CommandConnect = 1;

// A request written front to back into room reserved for all of it at the start.
class Request {
public:
    explicit Request(std::size_t length) { bytes_.reserve(length); }

    Request& Byte(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    Request& Port(std::uint16_t port) {
        // High byte first: port 1080 (0x0438) goes out as 0x04, then 0x38.
        return Byte(static_cast<std::uint8_t>(port >> 8)).Byte(static_cast<std::uint8_t>(port));
    }
    // The address is already in network order: its bytes go out as they lie in memory.
    Request& Address(std::uint32_t address) {
        for (const auto byte : std::bit_cast<std::array<std::uint8_t, sizeof address>>(address))
            Byte(byte);
        return *this;
    }
    // A field with a one-byte length in front.
    Request& Counted(const std::string& text) {
        // The cast keeps only the low byte of the size, so the text must be at most MaxFieldLength
        // bytes, which RequestFieldProblem checks.
        return Byte(static_cast<std::uint8_t>(text.size())).Text(text);
    }
    // A field ended by a zero byte.
    Request& Terminated(const std::string& text) { return Text(text).Byte(0); }

    // Moves the bytes out and leaves the request empty, so it is the last call on a request.
    Bytes Done() { return std::move(bytes_); }

private:
    Request& Text(const std::string& text) {
        for (const char c : text)
            Byte(static_cast<std::uint8_t>(c));
        return *this;
    }

    Bytes bytes_;
};

constexpr std::size_t Socks4HeadLength = 8; // version, command, port, address

// Reserves room for the head and the caller's fields but writes only version, command and port;
// the caller appends the four address bytes and the fields.
Request Socks4Head(std::size_t fieldsLength, std::uint16_t port) {
    Request request(Socks4HeadLength + fieldsLength);
    request.Byte(Version4).Byte(CommandConnect).Port(port);
    return request;
}

} // namespace

std::string RequestFieldProblem(const std::string& level, bool usercodeAuthentication,
                                const std::string& usercode, const std::string& password,
                                const std::string& host) {
    const std::string limit = " is longer than " + std::to_string(MaxFieldLength) + " bytes";
    // front() needs a non-empty level; "4" and "4A" both count as SOCKS 4 here.
    const bool socks4 = level.front() == '4';
    // Only plain SOCKS 4 leaves the host name out, since it carries the address instead.
    const bool sendsHost = level != "4";
    // SOCKS 4 and 4A always send the user id; SOCKS 5 sends the user name only with user code
    // authentication.
    const bool sendsUsercode = socks4 || usercodeAuthentication;
    if (sendsHost && host.size() > MaxFieldLength)
        return "socks host name" + limit;
    if (sendsUsercode && usercode.size() > MaxFieldLength)
        return "socks user code" + limit;
    if (!socks4 && usercodeAuthentication && password.size() > MaxFieldLength)
        return "socks password" + limit;
    // The zero-byte checks come after the length checks, so a user code both too long and holding
    // a zero reports its length.
    if (socks4 && usercode.find('\0') != std::string::npos)
        return "socks user code holds a zero byte";
    if (socks4 && sendsHost && host.find('\0') != std::string::npos)
        return "socks host name holds a zero byte";
    return {};
}

Bytes Greeting(std::uint8_t method) {
    // Version, a method count of 1, and the one method offered.
    return {Version5, 1, method};
}

Bytes UsercodeRequest(const std::string& usercode, const std::string& password) {
    // For "ab" and "xyz" the length is 1 + 3 + 4 = 8: the exchange's version byte, then each text
    // behind its length byte.
    return Request(1 + (1 + usercode.size()) + (1 + password.size()))
        .Byte(UsercodeVersion)
        .Counted(usercode)
        .Counted(password)
        .Done();
}

Bytes Socks5ConnectRequest(const std::string& host, std::uint16_t port) {
    // Version, command, a reserved zero and the address type make the 4 fixed bytes; the counted
    // host and the 2-byte port follow.
    return Request(4 + (1 + host.size()) + 2)
        .Byte(Version5)
        .Byte(CommandConnect)
        .Byte(0)
        .Byte(AddressDomainName)
        .Counted(host)
        .Port(port)
        .Done();
}

Bytes Socks4ConnectRequest(std::uint16_t port, std::uint32_t address, const std::string& userId) {
    // The 1 added to the id's length is its terminating zero byte.
    return Socks4Head(userId.size() + 1, port).Address(address).Terminated(userId).Done();
}

Bytes Socks4AConnectRequest(std::uint16_t port, const std::string& userId,
                            const std::string& host) {
    // The address 0.0.0.1 asks the proxy to resolve the host name.
    return Socks4Head(userId.size() + 1 + host.size() + 1, port)
        .Byte(0)
        .Byte(0)
        .Byte(0)
        .Byte(1)
        .Terminated(userId)
        .Terminated(host)
        .Done();
}

// With 5 bytes seen, the address type at reply[3] and, for a domain name, its length byte at
// reply[4] are known.
std::size_t Socks5ReplyLength(const std::uint8_t* reply, std::size_t count) {
    constexpr std::size_t TypeSeen = 5;
    if (count < TypeSeen)
        return 0;
    switch (reply[3]) {
    case AddressIPv4:
        // 4 fixed bytes, 4 address bytes and 2 port bytes.
        return 10;
    case AddressDomainName:
        // 4 fixed bytes, the length byte and 2 port bytes around the name: a 9-byte name gives 16.
        return 7 + static_cast<std::size_t>(reply[4]);
    default:
        // For any other type the length is the 5 bytes already seen, so the reply counts as
        // complete at once and its address is not measured.
        return TypeSeen;
    }
}

} // namespace corvex::net::socks
