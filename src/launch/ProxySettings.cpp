/*
 * Turns a SOCKS proxy URL into ProxySettings and applies those settings to a SOCKS socket.
 * ParseProxyUrl takes the version from the scheme, then splits the rest into user info and host,
 * percent-decoding the user and password, and finally reads the optional port.
 * TakeProxyPasswordFromEnvironment may then fill in a password the URL left out, and ApplyProxy
 * copies the result onto a socket, choosing user-code authentication only for SOCKS 5 with a user.
 */
#include "launch/ProxySettings.h"

#include "launch/ServerAddress.h"
#include "net/socks/SocksUSocket.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace corvex::launch {
namespace {

struct Scheme {
    std::string_view prefix;
    std::string_view level;
};

// The level strings are later passed unchanged to SetSocksLevel and compared with "5".
constexpr std::array<Scheme, 3> Schemes{{
    {"socks5://", "5"},
    {"socks4a://", "4A"},
    {"socks4://", "4"},
}};

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// %XX escapes to their bytes; nothing when an escape is cut short or not hexadecimal.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two more characters: "ab%4" fails because i+2 runs past the end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto high = HexDigit(text[i + 1]);
        const auto low = HexDigit(text[i + 2]);
        if (!high || !low)
            return std::nullopt;
        // "%2F" gives 2*16+15 = 47, the byte '/'.
        decoded += static_cast<char>(*high * 16 + *low);
        i += 2;
    }
    return decoded;
}

} // namespace

ParseResult<ProxySettings> ParseProxyUrl(std::string_view url) {
    const auto bad = [](const std::string& why) {
        return ParseResult<ProxySettings>::Fail("bad --proxy URL: " + why);
    };
    const auto* scheme = std::find_if(Schemes.begin(), Schemes.end(),
                                      [url](const Scheme& s) { return url.starts_with(s.prefix); });
    if (scheme == Schemes.end())
        return bad("it must begin with socks5://, socks4a:// or socks4://");
    ProxySettings proxy;
    // Moved in from a string of its own: gcc 12 warns of an overlap that cannot happen when
    // a view is assigned.
    proxy.level = std::string(scheme->level);
    std::string_view authority = url.substr(scheme->prefix.size());
    if (authority.ends_with('/'))
        authority.remove_suffix(1);

    // The last '@' splits the user info from the host, so an unescaped '@' may appear in the
    // password.
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        // The first ':' splits user from password, so the password may contain ':'.
        const auto colon = userInfo.find(':');
        const auto user = PercentDecode(userInfo.substr(0, colon));
        // Without a ':' the password is empty; TakeProxyPasswordFromEnvironment may fill it in
        // later.
        const auto password = colon == std::string_view::npos
                                  ? std::optional<std::string>("")
                                  : PercentDecode(userInfo.substr(colon + 1));
        if (!user || !password)
            return bad("a % in the user or password is not followed by two hex digits");
        if (user->empty())
            return bad("the user before the @ is empty");
        // An explicit ':' fails for SOCKS 4 even when the password after it is empty.
        if (colon != std::string_view::npos && proxy.level != "5")
            return bad("only SOCKS 5 takes a password");
        proxy.user = *user;
        proxy.password = *password;
    }

    std::string_view portText;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return bad("no ] after the IPv6 address");
        // "[::1]:1080" gives host "::1", and rest becomes ":1080".
        proxy.host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return bad("only :PORT may follow the ]");
        portText = rest;
    } else {
        const auto colon = authority.find(':');
        // With no ':' the whole authority is the host and no port was given.
        proxy.host = authority.substr(0, colon);
        if (colon != std::string_view::npos)
            portText = authority.substr(colon);
    }
    if (proxy.host.empty())
        return bad("the host is missing");
    // Only one trailing '/' was removed, so "h/x" or "h//" are refused here.
    if (proxy.host.find('/') != std::string::npos)
        return bad("a path is not allowed");
    if (portText.empty()) {
        proxy.port = DefaultSocksPort;
    } else {
        // substr(1) skips the ':' that portText still starts with.
        const auto port = ParsePort(portText.substr(1));
        if (!port)
            return bad(PortRule);
        proxy.port = *port;
    }
    return {proxy, {}};
}

void TakeProxyPasswordFromEnvironment(ProxySettings& proxy) {
    const char* password = std::getenv(ProxyPasswordVariable);
    // Only a SOCKS 5 proxy with a user and no password of its own takes the password from the
    // environment.
    if (password != nullptr && proxy.level == "5" && !proxy.user.empty() && proxy.password.empty())
        proxy.password = password;
}

void ApplyProxy(net::TCustomSocksUSocket& socket, const ProxySettings& proxy) {
    socket.SetSocksServer(proxy.host);
    socket.SetSocksPort(std::to_string(proxy.port));
    socket.SetSocksLevel(proxy.level);
    socket.SetSocksUsercode(proxy.user);
    socket.SetSocksPassword(proxy.password);
    // Any other case, SOCKS 4, 4A or SOCKS 5 without a user, connects with no authentication.
    socket.SetSocksAuthentication(proxy.level == "5" && !proxy.user.empty()
                                      ? net::socksAuthenticateUsercode
                                      : net::socksNoAuthentication);
}

} // namespace corvex::launch
