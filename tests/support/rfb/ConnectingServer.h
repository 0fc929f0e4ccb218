#pragma once

#include "net/base/UniqueFd.h"

#include <atomic>
#include <string>
#include <thread>

namespace corvex::support {

// An RFB 3.3 server that connects to a viewer waiting on a loopback port (a reverse
// connection, as x11vnc -connect makes it) and logs it on: security None or, given a password,
// VNC authentication; then a 32-bit frame of the given size and name. It stays connected
// until it is dropped or told to leave.
class ConnectingServer {
public:
    ConnectingServer(int port, int width, int height, std::string name, std::string password = {});
    ~ConnectingServer();
    ConnectingServer(const ConnectingServer&) = delete;
    ConnectingServer& operator=(const ConnectingServer&) = delete;

    // Whether the viewer logged on (with the right password, when one is asked for).
    bool LoggedOn() const { return loggedOn_; }
    // Ends the session from the server's side.
    void Leave();

private:
    net::UniqueFd fd_;
    std::atomic<bool> loggedOn_{false};
    std::thread thread_;
};

} // namespace corvex::support
