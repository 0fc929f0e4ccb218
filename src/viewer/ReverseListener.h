#pragma once

#include "viewer/AcceptedSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex::net {
class TUSocket;
}

namespace corvex::viewer {

// Waits on one port of every local address for servers that connect to the viewer (reverse
// connections: x11vnc -connect, vncconfig -connect). Anyone who reaches the port can connect,
// so each connection is handed on with a ticket that counts it as logging on until it is
// dropped (once its session is up, or it has gone); while MaxLoggingOn are, further
// connections are closed at once.
class ReverseListener {
public:
    static constexpr int MaxLoggingOn = 4;
    // Held while the connection it came with is logging on.
    using LogOnTicket = std::shared_ptr<const int>;

    // A server connected: the handler starts a session on the connection (or lets it close).
    std::function<void(AcceptedSocket connection, LogOnTicket ticket)> OnServer;
    // A line about what happened that the user may want to know (a connection refused).
    std::function<void(const std::string& text)> OnStatus;

    ReverseListener();
    ~ReverseListener();
    ReverseListener(const ReverseListener&) = delete;
    ReverseListener& operator=(const ReverseListener&) = delete;

    // Starts listening on port (0: one the system picks) on every IPv6 and IPv4 address, or
    // on every IPv4 address where there is no IPv6; the reason when it cannot.
    std::optional<std::string> Listen(int port);
    void Stop();
    bool Listening() const;
    // The port listened on.
    int Port() const { return port_; }
    // Connections whose tickets are still held.
    int LoggingOn() const;

private:
    std::optional<std::string> ListenOn(const std::string& address, int port);
    void ServerArrived(std::uint16_t error);
    void Status(const std::string& text) const;

    std::unique_ptr<net::TUSocket> socket_;
    std::vector<std::weak_ptr<const int>> tickets_;
    int port_ = 0;
};

} // namespace corvex::viewer
