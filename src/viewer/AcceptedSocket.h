#pragma once

#include "net/binding/SocketBinding.h"

#include <utility>

namespace corvex::viewer {

// A connection a server made to the viewer, taken from a listening socket: closed when it is
// dropped, unless a control has taken it over (TCorvexVNCViewer::ConnectAccepted).
class AcceptedSocket {
public:
    explicit AcceptedSocket(net::TSocket handle) : handle_(handle) {}
    ~AcceptedSocket() {
        if (handle_ != net::INVALID_SOCKET)
            net::ws::closesocket(handle_);
    }
    AcceptedSocket(AcceptedSocket&& other) noexcept : handle_(other.Release()) {}
    AcceptedSocket& operator=(AcceptedSocket&&) = delete;
    AcceptedSocket(const AcceptedSocket&) = delete;
    AcceptedSocket& operator=(const AcceptedSocket&) = delete;

    // Hands the connection over; the caller closes it from then on.
    net::TSocket Release() { return std::exchange(handle_, net::INVALID_SOCKET); }

private:
    net::TSocket handle_;
};

} // namespace corvex::viewer
