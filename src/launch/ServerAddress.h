#pragma once

#include "launch/ParseResult.h"

#include <string>
#include <string_view>

namespace corvex::launch {

struct ServerAddress {
    std::string host;
    int port = 0;

    bool operator==(const ServerAddress&) const = default;
};

inline constexpr int FirstDisplayPort = 5900;

// What every place that takes a port says of one it refuses.
inline constexpr char PortRule[] = "the port must be a number from 1 to 65535";

// HOST (display 0), HOST:DISPLAY (port 5900 + DISPLAY) or HOST::PORT; an IPv6 address goes
// in brackets: [::1]:1, [::1]::5901. The host may not be empty.
ParseResult<ServerAddress> ParseServerAddress(std::string_view text);
// The same, but HOST alone stands for portAlone instead of display 0.
ParseResult<ServerAddress> ParseServerAddress(std::string_view text, int portAlone);

// The address as HOST::PORT (an IPv6 host in brackets), which ParseServerAddress reads back.
std::string FormatServerAddress(const ServerAddress& address);
// The host as ParseServerAddress reads it back alone: an IPv6 address in brackets.
std::string BracketedHost(std::string_view host);

// A port number 1 to 65535, digits only. The one check of every port a user gives: on the
// command line, in the connection dialog and in the remembered servers.
std::optional<int> ParsePort(std::string_view text);

} // namespace corvex::launch
