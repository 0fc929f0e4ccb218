#pragma once

// The error codes and texts of a failed SOCKS negotiation, as passed to OnSocksError and then
// to OnSessionConnected and OnSessionClosed.

#include <cstdint>
#include <string>

namespace corvex::net::socks {

constexpr int ErrLogic = 20001;
constexpr int ErrVersion = 20002;
constexpr int ErrMethod = 20003;
constexpr int ErrConnectionRefused = 20008;
constexpr int ErrAddressType = 20011;
constexpr int ErrUnassigned = 20012;
constexpr int ErrAuthentication = 20015;
constexpr int ErrRejected = 20016;
constexpr int ErrLocalResolution = 20017;

struct SocksError {
    int code;
    std::string msg;
};

// A SOCKS 5 connect reply code other than 0 (succeeded).
SocksError Socks5ReplyError(std::uint8_t replyCode);
// A SOCKS 4 reply code other than 90 (granted).
SocksError Socks4ReplyError(std::uint8_t replyCode);

} // namespace corvex::net::socks
