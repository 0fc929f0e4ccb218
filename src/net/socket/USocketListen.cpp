// The server side: Listen, Accept and Dup.

#include "net/socket/USocket.h"

namespace corvex::net {

namespace {
constexpr long ServerEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
constexpr long AdoptedEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
constexpr int ListenBacklog = 5;
} // namespace

void TCustomUSocket::Listen() {
    const auto refuse = [this](const char* funcName) {
        ws::WSASetLastError(WSAEINVAL);
        ReportSocketError(funcName);
    };
    if (socketHandle_ != INVALID_SOCKET && state_ != wsClosed) {
        ReportError("Listen: Socket already in use");
        return;
    }
    if (!portSet_)
        return refuse("listen: port not assigned");
    if (!protoSet_)
        return refuse("listen: protocol not assigned");
    if (!addrSet_)
        return refuse("listen: address not assigned");

    try {
        if (!protoValid_) {
            protoNumber_ = USocketResolveProto(proto_);
            socketType_ = protoNumber_ == IPPROTO_UDP_ ? SOCK_DGRAM_ : SOCK_STREAM_;
            protoValid_ = true;
        }
        if (!portValid_) {
            portNumber_ = USocketResolvePort(port_, proto_) & 0xFFFF;
            remoteSockAddr_.sin_port = ws::htons(static_cast<std::uint16_t>(portNumber_));
            portValid_ = true;
        }
        if (!addrValid_) {
            remoteSockAddr_.sin_addr.s_addr_ = USocketResolveHost(addr_);
            addrValid_ = true;
        }
    } catch (const std::exception& e) {
        ReportError(std::string("listen: ") + e.what());
        return;
    }

    ClearSendQueue();
    socketHandle_ = ws::socket(AF_INET_, socketType_, protoNumber_);
    if (socketHandle_ == INVALID_SOCKET) {
        ReportSocketError("socket");
        return;
    }
    const bool datagram = socketType_ == SOCK_DGRAM_;
    // Before the state leaves wsClosed the handle goes before the report, so a raising
    // report leaves nothing open.
    const auto fail = [this](const char* funcName) {
        const int code = ws::WSAGetLastError();
        ReleaseHandleQuietly();
        ws::WSASetLastError(code);
        ReportSocketError(funcName);
    };
    const int reuse = -1;
    if (datagram && reuseAddr_ &&
        ws::setsockopt(socketHandle_, SOL_SOCKET_, SO_REUSEADDR_,
                       reinterpret_cast<const char*>(&reuse), sizeof reuse) == SOCKET_ERROR)
        return fail("setsockopt(SO_REUSEADDR)");
    if (ws::bind(socketHandle_, reinterpret_cast<const SockAddr*>(&remoteSockAddr_),
                 sizeof remoteSockAddr_) == SOCKET_ERROR)
        return fail("Bind");

    const auto alive = Watch();
    SetState(wsBound);
    if (alive.expired())
        return;
    if (datagram && multiCast_) {
        IpMreq membership;
        membership.imr_multiaddr.s_addr_ = direct::inet_addr(multiCastAddrStr_.c_str());
        membership.imr_interface.s_addr_ = USocketResolveHost(addr_);
        if (direct::setsockopt(socketHandle_, IPPROTO_IP_, IP_ADD_MEMBERSHIP_,
                               reinterpret_cast<const char*>(&membership),
                               sizeof membership) == SOCKET_ERROR) {
            ReportSocketError("setsockopt(IP MULTICAST)");
            return;
        }
    }
    if (datagram) {
        SetState(wsListening);
        if (alive.expired())
            return;
        SetState(wsConnected);
        if (alive.expired())
            return;
        DoSessionConnected(0);
        if (alive.expired())
            return;
    } else {
        if (ws::listen(socketHandle_, ListenBacklog) == SOCKET_ERROR) {
            ReportSocketError("Listen");
            return;
        }
        SetState(wsListening);
        if (alive.expired())
            return;
    }
    eventMask_ = ServerEvents;
    if (ws::WSAAsyncSelect(socketHandle_, NotifyWindow(), MsgSocketEvent, eventMask_) ==
        SOCKET_ERROR)
        ReportSocketError("WSAASyncSelect");
}

TSocket TCustomUSocket::Accept() {
    if (state_ != wsListening) {
        ws::WSASetLastError(WSAEINVAL);
        ReportSocketError("not a listening socket");
        return INVALID_SOCKET;
    }
    int length = sizeof remoteSockAddr_;
    acceptedHandle_ =
        ws::accept(socketHandle_, reinterpret_cast<SockAddr*>(&remoteSockAddr_), &length);
    if (acceptedHandle_ == INVALID_SOCKET)
        ReportSocketError("Accept");
    return acceptedHandle_;
}

void TCustomUSocket::Dup(TSocket newHandle) {
    if (newHandle == 0 || newHandle == INVALID_SOCKET) {
        ws::WSASetLastError(WSAEINVAL);
        ReportSocketError("Dup");
        return;
    }
    const auto alive = Watch();
    if (state_ != wsClosed) {
        const int closed = ws::closesocket(socketHandle_);
        socketHandle_ = INVALID_SOCKET;
        if (closed == SOCKET_ERROR) {
            ReportSocketError("Dup (closesocket)");
            return;
        }
        SetState(wsClosed);
        if (alive.expired())
            return;
    }
    socketHandle_ = newHandle;
    ApplyLinger();
    eventMask_ = AdoptedEvents;
    if (ws::WSAAsyncSelect(socketHandle_, NotifyWindow(), MsgSocketEvent, eventMask_) ==
        SOCKET_ERROR) {
        ReportSocketError("WSAAsyncSelect");
        return;
    }
    SetState(wsConnected);
}

} // namespace corvex::net
