#pragma once

#include "launch/ParseResult.h"

#include <string>
#include <string_view>

namespace corvex::net {
class TCustomSocksUSocket;
}

namespace corvex::launch {

// A SOCKS proxy to reach the server through. The password is for SOCKS 5 only and is
// never part of any message.
struct ProxySettings {
    std::string level; // "5", "4A" or "4", as the socket takes it
    std::string host;
    int port = 0;
    std::string user;
    std::string password;

    bool operator==(const ProxySettings&) const = default;
};

inline constexpr int DefaultSocksPort = 1080;

// socks5://[USER[:PASSWORD]@]HOST[:PORT], socks4a://[USER@]HOST[:PORT] or
// socks4://[USER@]HOST[:PORT]; USER and PASSWORD may hold %XX escapes, an IPv6 HOST goes in
// brackets and PORT is 1080 when left out. No error tells the text it was given.
ParseResult<ProxySettings> ParseProxyUrl(std::string_view url);

// The environment variable that gives a SOCKS 5 proxy's password, so that it need not be in
// the command line, where every user of the machine can read it.
inline constexpr char ProxyPasswordVariable[] = "CORVEX_PROXY_PASSWORD";

// Takes the password from $CORVEX_PROXY_PASSWORD when the proxy is SOCKS 5, names a user and
// its URL gave no password.
void TakeProxyPasswordFromEnvironment(ProxySettings& proxy);

// Makes the socket's next connection go through the proxy. SOCKS 5 logs on with user name
// and password when a user is given.
void ApplyProxy(net::TCustomSocksUSocket& socket, const ProxySettings& proxy);

} // namespace corvex::launch
