#pragma once

#include <cstdint>

namespace corvex::viewer {

// Why the last Connect did not reach the server, as OnConnectError finds it.
struct ConnectFailure {
    enum class Stage : std::uint8_t {
        Address, // no server address or port was set
        Lookup,  // the server's name could not be looked up
        Connect, // the connection (directly or through the proxy) was not made
    };
    Stage stage = Stage::Address;
    std::uint16_t error = 0; // the socket's error code; 0 for Address
};

} // namespace corvex::viewer
