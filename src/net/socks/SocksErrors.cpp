/*
 * Turns SOCKS 4 and SOCKS 5 reply codes into the SocksError code and text that OnSocksError
 * receives. SOCKS 5 codes 1 to 8 map through a table onto consecutive error numbers, and SOCKS 4
 * codes 91 to 93 map through a switch. Any other code gets ErrUnassigned with the code in its
 * text.
 */
#include "net/socks/SocksErrors.h"

namespace corvex::net::socks {

namespace {

SocksError Unassigned(std::uint8_t replyCode) {
    return {ErrUnassigned, "unassigned error #" + std::to_string(replyCode)};
}

} // namespace

SocksError Socks5ReplyError(std::uint8_t replyCode) {
    static const char* const texts[] = {
        "general SOCKS server failure", // 1
        "connection not allowed by ruleset",
        "network unreachable",
        "host unreachable",
        "connection refused",
        "time to live expired",
        "command not supported",
        "address type not supported", // 8
    };
    constexpr int first = 1;
    constexpr int last = 8;
    // Checked first so the table is never indexed out of range; code 0 lands here too.
    if (replyCode < first || replyCode > last)
        return Unassigned(replyCode);
    // Reply codes 1 to 8 map onto 20004 to 20011.
    return {20003 + replyCode, texts[replyCode - first]};
}

SocksError Socks4ReplyError(std::uint8_t replyCode) {
    switch (replyCode) {
    case 91:
        return {ErrRejected, "request rejected or failed"};
    case 92:
        return {ErrConnectionRefused, "connection refused"};
    case 93:
        return {ErrAuthentication, "authentification failed"};
    default:
        return Unassigned(replyCode);
    }
}

} // namespace corvex::net::socks
