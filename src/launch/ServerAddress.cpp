/*
 * Reads and writes server addresses. ParseServerAddress splits the host from what follows it: a
 * host in brackets ends at the ], any other at its first colon, so a bare IPv6 address leaves an
 * empty host and is refused. What follows picks the port: nothing gives the default, ::PORT a port
 * checked by ParsePort, and :DISPLAY 5900 plus the display. FormatServerAddress always writes the
 * ::PORT form, which reads back to the same port.
 */
#include "launch/ServerAddress.h"

#include <charconv>

namespace corvex::launch {
namespace {

constexpr int HighestPort = 65535;

// Takes digits only, within [least, most]. from_chars must use the whole text, so "59 " or "5x"
// fail, and a leading minus parses but fails the range.
std::optional<int> ParseNumber(std::string_view text, int least, int most) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < least ||
        value > most)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> ParsePort(std::string_view text) {
    return ParseNumber(text, 1, HighestPort);
}

ParseResult<ServerAddress> ParseServerAddress(std::string_view text) {
    return ParseServerAddress(text, FirstDisplayPort);
}

std::string BracketedHost(std::string_view host) {
    if (host.find(':') == std::string_view::npos)
        return std::string(host);
    // Appended, not added to a literal: gcc 12 warns of an overlap that cannot happen there.
    std::string bracketed = "[";
    bracketed += host;
    bracketed += ']';
    return bracketed;
}

std::string FormatServerAddress(const ServerAddress& address) {
    std::string text = BracketedHost(address.host);
    text += "::";
    text += std::to_string(address.port);
    return text;
}

ParseResult<ServerAddress> ParseServerAddress(std::string_view text, int portAlone) {
    const auto bad = [&](const std::string& why) {
        return ParseResult<ServerAddress>::Fail("bad server " + std::string(text) + ": " + why);
    };
    ServerAddress address;
    std::string_view rest;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return bad("no ] after the IPv6 address");
        address.host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return bad("only :DISPLAY or ::PORT may follow the ]");
    } else {
        const auto colon = text.find(':');
        address.host = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (address.host.empty())
        return bad("the host is missing");
    if (rest.empty()) {
        address.port = portAlone;
    } else if (rest.starts_with("::")) {
        const auto port = ParsePort(rest.substr(2));
        if (!port)
            return bad(PortRule);
        address.port = *port;
    } else {
        // The display is at most 65535 - 5900 = 59635, which keeps its port in range; "host:1"
        // gives 5901. "a:b:c" also lands here and fails, hence the hint about brackets.
        const auto display = ParseNumber(rest.substr(1), 0, HighestPort - FirstDisplayPort);
        if (!display)
            return bad("the display must be a number from 0 to " +
                       std::to_string(HighestPort - FirstDisplayPort) +
                       " (an IPv6 address goes in brackets)");
        address.port = FirstDisplayPort + *display;
    }
    return {address, {}};
}

} // namespace corvex::launch
