// Connect with its checks, resolution and options; binding and linger.

#include "net/socket/USocket.h"

namespace corvex::net {

namespace {

constexpr long ClientEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
constexpr int OptionTrue = -1;

int SocketTypeOfProtocol(int protocol) {
    switch (protocol) {
    case IPPROTO_TCP_:
        return SOCK_STREAM_;
    case IPPROTO_UDP_:
        return SOCK_DGRAM_;
    default:
        return SOCK_RAW_;
    }
}

} // namespace

void TCustomUSocket::Connect() {
    if (socketHandle_ != INVALID_SOCKET && state_ != wsClosed) {
        ReportError("Connect: Socket already in use");
        return;
    }
    if (!portSet_) {
        ReportError("Connect: No Port Specified");
        return;
    }
    if (!addrSet_) {
        ReportError("Connect: No IP Address Specified");
        return;
    }
    if (!protoSet_) {
        ReportError("Connect: No Protocol Specified");
        return;
    }
    if (!ResolveForConnect())
        return;

    ClearSendQueue();
    socketHandle_ = ws::socket(AF_INET_, socketType_, protoNumber_);
    if (socketHandle_ == INVALID_SOCKET) {
        ReportSocketError("Connect (socket)");
        return;
    }
    const auto alive = Watch();
    SetState(wsOpened);
    if (alive.expired())
        return;
    if (state_ != wsOpened) {
        ws::WSASetLastError(WSAEINVAL);
        ReportSocketError("Connect (Invalid operation in OnChangeState)");
        return;
    }

    const bool datagram = socketType_ == SOCK_DGRAM_;
    if (datagram) {
        if (!BindLocal() || !ApplyDatagramOptions())
            return;
    } else {
        if (!ApplyStreamOptions())
            return;
        if ((localPortNumber_ != 0 || localAddr_ != "0.0.0.0") && !BindLocal())
            return;
    }

    eventMask_ = ClientEvents;
    if (ws::WSAAsyncSelect(socketHandle_, NotifyWindow(), MsgSocketEvent, eventMask_) ==
        SOCKET_ERROR) {
        ReportSocketError("WSAAsyncSelect");
        return;
    }
    if (datagram) {
        SetState(wsConnected);
        if (alive.expired())
            return;
        DoSessionConnected(0);
        return;
    }
    if (ws::connect(socketHandle_, reinterpret_cast<const SockAddr*>(&remoteSockAddr_),
                    sizeof remoteSockAddr_) == 0 ||
        ws::WSAGetLastError() == WSAEWOULDBLOCK) {
        SetState(wsConnecting);
        return;
    }
    lastError_ = ws::WSAGetLastError();
    ReportSocketError("Connect");
}

bool TCustomUSocket::ResolveForConnect() {
    try {
        if (!protoValid_) {
            protoNumber_ = USocketResolveProto(proto_);
            socketType_ = SocketTypeOfProtocol(protoNumber_);
            protoValid_ = true;
        }
        if (!portValid_) {
            portNumber_ = USocketResolvePort(port_, proto_) & 0xFFFF;
            remoteSockAddr_.sin_port = ws::htons(static_cast<std::uint16_t>(portNumber_));
            portValid_ = true;
        }
        if (!localPortValid_) {
            localPortNumber_ = USocketResolvePort(localPort_, proto_) & 0xFFFF;
            localPortValid_ = true;
        }
        if (!addrValid_) {
            remoteSockAddr_.sin_addr.s_addr_ = USocketResolveHost(addr_);
            addrValid_ = true;
        }
    } catch (const std::exception& e) {
        ReportError(std::string("connect: ") + e.what());
        return false;
    }
    return true;
}

bool TCustomUSocket::SetOption(int level, int name, int value, const char* funcName) {
    if (ws::setsockopt(socketHandle_, level, name, reinterpret_cast<const char*>(&value),
                       sizeof value) != SOCKET_ERROR)
        return true;
    ReportSocketError(funcName);
    return false;
}

bool TCustomUSocket::ApplyStreamOptions() {
    if (!SetOption(SOL_SOCKET_, SO_REUSEADDR_, OptionTrue, "setsockopt(SO_REUSEADDR)"))
        return false;
    if (componentOptions_.Contains(wsoTcpNoDelay) &&
        !SetOption(IPPROTO_TCP_, TCP_NODELAY_, OptionTrue, "setsockopt(IPPROTO_TCP, TCP_NODELAY)"))
        return false;
    if (!ApplyLinger())
        return false;
    return SetOption(SOL_SOCKET_, SO_KEEPALIVE_, OptionTrue, "setsockopt(SO_KEEPALIVE)");
}

bool TCustomUSocket::ApplyDatagramOptions() {
    if (multiCast_) {
        if (multiCastIpTTL_ != 1) {
            const int ttl = multiCastIpTTL_;
            if (direct::setsockopt(socketHandle_, IPPROTO_IP_, IP_MULTICAST_TTL_,
                                   reinterpret_cast<const char*>(&ttl),
                                   sizeof ttl) == SOCKET_ERROR) {
                ReportSocketError("setsockopt(IP_MULTICAST_TTL)");
                return false;
            }
        }
        if (localAddr_ != "0.0.0.0") {
            const InAddr local{USocketResolveHost(localAddr_)};
            if (direct::setsockopt(socketHandle_, IPPROTO_IP_, IP_MULTICAST_IF_,
                                   reinterpret_cast<const char*>(&local),
                                   sizeof local) == SOCKET_ERROR) {
                ReportSocketError("setsockopt(IP_MULTICAST_IF)");
                return false;
            }
        }
    }
    if (remoteSockAddr_.sin_addr.s_addr_ == INADDR_NONE_)
        return SetOption(SOL_SOCKET_, SO_BROADCAST_, 1, "setsockopt(SO_BROADCAST)");
    return true;
}

bool TCustomUSocket::ApplyLinger() {
    if (lingerOnOff_ == wsLingerNoSet)
        return true;
    if (socketHandle_ == INVALID_SOCKET) {
        ReportError("Cannot set linger option at this time");
        return false;
    }
    Linger linger;
    linger.l_onoff = lingerOnOff_;
    linger.l_linger = static_cast<std::uint16_t>(lingerTimeout_ & 0xFFFF);
    if (ws::setsockopt(socketHandle_, SOL_SOCKET_, SO_LINGER_,
                       reinterpret_cast<const char*>(&linger), sizeof linger) != SOCKET_ERROR)
        return true;
    ReportSocketError("setsockopt(SO_LINGER)");
    return false;
}

bool TCustomUSocket::BindLocal() {
    SockAddrIn local;
    local.sin_port = ws::htons(static_cast<std::uint16_t>(localPortNumber_));
    local.sin_addr.s_addr_ = USocketResolveHost(localAddr_);
    if (ws::bind(socketHandle_, reinterpret_cast<const SockAddr*>(&local), sizeof local) ==
        SOCKET_ERROR) {
        ReportError("winsock.bind failed, error #" + std::to_string(ws::WSAGetLastError()));
        return false;
    }
    int length = sizeof local;
    if (ws::getsockname(socketHandle_, reinterpret_cast<SockAddr*>(&local), &length) ==
        SOCKET_ERROR) {
        ReportError("winsock.getsockname failed, error #" + std::to_string(ws::WSAGetLastError()));
        return false;
    }
    localPortNumber_ = ws::ntohs(local.sin_port);
    localPort_ = std::to_string(localPortNumber_);
    return true;
}

} // namespace corvex::net
