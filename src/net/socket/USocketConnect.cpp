// Connect with its checks and options; binding and linger.

#include "net/socket/USocket.h"

#include <tuple>

namespace corvex::net {

namespace {

// The events Connect asks to be notified of once the socket is open.
constexpr long ClientEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// TCP maps to a stream socket, UDP to a datagram socket, and any other protocol to a raw socket.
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
    if (InUse("Connect"))
        return;
    // The list order decides which name appears in the error when several settings are missing.
    const char* const missing =
        FirstMissing({{portSet_, "Port"}, {addrSet_, "IP Address"}, {protoSet_, "Protocol"}});
    if (missing != nullptr) {
        ReportError(std::string("Connect: No ") + missing + " Specified");
        return;
    }
    if (!Resolved("connect: ", [this] {
            ResolveProto(SocketTypeOfProtocol);
            ResolvePort();
            ResolveLocalPort();
            ResolveAddr();
        }))
        return;
    if (!OpenHandle("Connect (socket)") || !SetState(wsOpened))
        return;
    // SetState can run a state-change handler; if that handler moved the socket out of wsOpened,
    // Connect stops here rather than set options on a socket in some other state.
    if (state_ != wsOpened) {
        ReportInvalid("Connect (Invalid operation in OnChangeState)");
        return;
    }

    const bool datagram = socketType_ == SOCK_DGRAM_;
    // Datagram sockets always bind before their options are set; stream sockets set options first
    // and bind only when a local port or a non-wildcard local address was requested.
    if (datagram) {
        if (!BindLocal() || !ApplyDatagramOptions())
            return;
    } else {
        if (!ApplyStreamOptions())
            return;
        if ((localPortNumber_ != 0 || localAddr_ != "0.0.0.0") && !BindLocal())
            return;
    }
    if (!SelectEvents(ClientEvents, "WSAAsyncSelect"))
        return;
    if (datagram) {
        // A datagram socket has no handshake, so it is marked connected at once and the
        // session-connected handler runs with error 0.
        std::ignore = SetState(wsConnected) && DoSessionConnected(0);
        return;
    }
    // A nonblocking connect normally fails with WSAEWOULDBLOCK; both that and immediate success
    // leave the socket in wsConnecting until the FD_CONNECT notification arrives.
    if (ws::connect(socketHandle_, remoteSockAddr_.Record(), remoteSockAddr_.RecordSize()) == 0 ||
        ws::WSAGetLastError() == WSAEWOULDBLOCK) {
        std::ignore = SetState(wsConnecting);
        return;
    }
    lastError_ = ws::WSAGetLastError();
    ReportSocketError("Connect");
}

bool TCustomUSocket::ApplyStreamOptions() {
    // The options are applied in order and the chain stops at the first failure; TCP_NODELAY is
    // set only when componentOptions_ contains wsoTcpNoDelay.
    return SetOption(SOL_SOCKET_, SO_REUSEADDR_, OptionOn, "setsockopt(SO_REUSEADDR)") &&
           (!componentOptions_.Contains(wsoTcpNoDelay) ||
            SetOption(IPPROTO_TCP_, TCP_NODELAY_, OptionOn,
                      "setsockopt(IPPROTO_TCP, TCP_NODELAY)")) &&
           ApplyLinger() &&
           SetOption(SOL_SOCKET_, SO_KEEPALIVE_, OptionOn, "setsockopt(SO_KEEPALIVE)");
}

bool TCustomUSocket::ApplyDatagramOptions() {
    if (multiCast_) {
        const int ttl = multiCastIpTTL_;
        // Only a TTL other than 1 is passed to the library.
        if (ttl != 1 && !SetDirectOption(IPPROTO_IP_, IP_MULTICAST_TTL_, &ttl, sizeof ttl,
                                         "setsockopt(IP_MULTICAST_TTL)"))
            return false;
        // A specific local address becomes the multicast output interface, while the wildcard
        // leaves the interface choice to the system.
        if (localAddr_ != "0.0.0.0") {
            const InAddr local{USocketResolveHost(localAddr_)};
            if (!SetDirectOption(IPPROTO_IP_, IP_MULTICAST_IF_, &local, sizeof local,
                                 "setsockopt(IP_MULTICAST_IF)"))
                return false;
        }
    }
    if (remoteSockAddr_.Ipv4() == INADDR_NONE_)
        return SetOption(SOL_SOCKET_, SO_BROADCAST_, 1, "setsockopt(SO_BROADCAST)");
    return true;
}

bool TCustomUSocket::ApplyLinger() {
    // wsLingerNoSet leaves the system's linger setting untouched and still counts as success.
    if (lingerOnOff_ == wsLingerNoSet)
        return true;
    if (socketHandle_ == INVALID_SOCKET) {
        ReportError("Cannot set linger option at this time");
        return false;
    }
    Linger linger;
    linger.l_onoff = lingerOnOff_;
    // Only the low 16 bits of the timeout are kept; for example, 70000 (0x11170) becomes 4464
    // (0x1170).
    linger.l_linger = static_cast<std::uint16_t>(lingerTimeout_ & 0xFFFF);
    return Succeeded(ws::setsockopt(socketHandle_, SOL_SOCKET_, SO_LINGER_,
                                    reinterpret_cast<const char*>(&linger),
                                    sizeof linger) != SOCKET_ERROR,
                     "setsockopt(SO_LINGER)");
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
    // When the bind asked for port 0, the port the system chose is read back here and stored both
    // as a number and as text.
    localPortNumber_ = ws::ntohs(local.sin_port);
    localPort_ = std::to_string(localPortNumber_);
    return true;
}

} // namespace corvex::net
