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

// HOST (display 0), HOST:DISPLAY (port 5900 + DISPLAY) or HOST::PORT; an IPv6 address goes
// in brackets: [::1]:1, [::1]::5901. The host may not be empty.
ParseResult<ServerAddress> ParseServerAddress(std::string_view text);

// A port number 1 to 65535, digits only.
std::optional<int> ParsePort(std::string_view text);

} // namespace corvex::launch
