#pragma once

// The SOCKS 4, 4A and 5 messages a client sends, and the length of a SOCKS 5 connect reply.
// Every field is written byte by byte in network order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvex::net::socks {

using Bytes = std::vector<std::uint8_t>;

// The longest user name, password and host name a request can carry: their length fields
// are one byte wide.
constexpr std::size_t MaxFieldLength = 255;

constexpr std::uint8_t Version4 = 4;
constexpr std::uint8_t Version5 = 5;
constexpr std::uint8_t UsercodeVersion = 1; // of the user name/password exchange
constexpr std::uint8_t Socks4ReplyVersion = 0;
constexpr std::uint8_t Socks4Granted = 90;
constexpr std::uint8_t MethodNoAuthentication = 0;
constexpr std::uint8_t MethodUsercode = 2;
constexpr std::uint8_t AddressIPv4 = 1;
constexpr std::uint8_t AddressDomainName = 3;
constexpr int Socks4ReplyLength = 8;

// What is wrong with the values a request would carry, or an empty text when they fit.
// SOCKS 4 and 4A end their user id and host name with a zero byte, so those must hold none.
// The password itself never appears in the text.
std::string RequestFieldProblem(const std::string& level, bool usercodeAuthentication,
                                const std::string& usercode, const std::string& password,
                                const std::string& host);

// SOCKS 5: the greeting offering one method, the user name/password request and the connect
// request (the host always as a domain name).
Bytes Greeting(std::uint8_t method);
Bytes UsercodeRequest(const std::string& usercode, const std::string& password);
Bytes Socks5ConnectRequest(const std::string& host, std::uint16_t port);

// SOCKS 4 with the destination's IPv4 address (network order), and SOCKS 4A, which sends
// 0.0.0.1 and lets the proxy resolve the host name.
Bytes Socks4ConnectRequest(std::uint16_t port, std::uint32_t address, const std::string& userId);
Bytes Socks4AConnectRequest(std::uint16_t port, const std::string& userId, const std::string& host);

// Length of the SOCKS 5 connect reply starting at reply, from the first count bytes
// gathered: 0 while more bytes are needed to tell. Address types other than IPv4 (1) and
// domain name (3) give the 5 bytes needed to see the type.
std::size_t Socks5ReplyLength(const std::uint8_t* reply, std::size_t count);

} // namespace corvex::net::socks
