// The server side: Listen and its steps, Accept, Dup and Adopt.

#include "net/socket/USocket.h"

#include <tuple>

namespace corvex::net {

namespace {

constexpr long ServerEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
constexpr long AdoptedEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
constexpr int ListenBacklog = 5;

// A listening socket is a datagram socket for UDP and a stream socket for anything else.
int ListeningSocketType(int protocol) {
    return protocol == IPPROTO_UDP_ ? SOCK_DGRAM_ : SOCK_STREAM_;
}

} // namespace

void TCustomUSocket::Listen() {
    if (InUse("Listen"))
        return;
    const char* const missing =
        FirstMissing({{portSet_, "port"}, {protoSet_, "protocol"}, {addrSet_, "address"}});
    if (missing != nullptr) {
        ReportInvalid(std::string("listen: ") + missing + " not assigned");
        return;
    }
    if (!Resolved("listen: ", [this] {
            ResolveProto(ListeningSocketType);
            ResolvePort();
            ResolveAddr();
        }))
        return;
    const bool datagram = socketType_ == SOCK_DGRAM_;
    if (OpenHandle("socket") && BindForListening(datagram) && SetState(wsBound) &&
        StartListening(datagram))
        std::ignore = SelectEvents(ServerEvents, "WSAASyncSelect");
}

// Binds to Addr:Port. The state is still wsClosed, so a failure releases the handle.
bool TCustomUSocket::BindForListening(bool datagram) {
    if (datagram && reuseAddr_ && !OptionSet(SOL_SOCKET_, SO_REUSEADDR_, OptionOn))
        return ReleaseAndReport("setsockopt(SO_REUSEADDR)");
    if (ws::bind(socketHandle_, remoteSockAddr_.Record(), remoteSockAddr_.RecordSize()) ==
        SOCKET_ERROR)
        return ReleaseAndReport("Bind");
    return true;
}

// A datagram socket is connected at once; a stream socket waits for connections.
bool TCustomUSocket::StartListening(bool datagram) {
    if (datagram)
        return (!multiCast_ || JoinMulticastGroup()) && SetState(wsListening) &&
               SetState(wsConnected) && DoSessionConnected(0);
    return Succeeded(ws::listen(socketHandle_, ListenBacklog) != SOCKET_ERROR, "Listen") &&
           SetState(wsListening);
}

bool TCustomUSocket::JoinMulticastGroup() {
    IpMreq membership;
    membership.imr_multiaddr.s_addr_ = direct::inet_addr(multiCastAddrStr_.c_str());
    membership.imr_interface.s_addr_ = USocketResolveHost(addr_);
    return SetDirectOption(IPPROTO_IP_, IP_ADD_MEMBERSHIP_, &membership, sizeof membership,
                           "setsockopt(IP MULTICAST)");
}

TSocket TCustomUSocket::Accept() {
    if (state_ != wsListening) {
        ReportInvalid("not a listening socket");
        return INVALID_SOCKET;
    }
    SockAddrIn6 peer; // room for either family's record
    int length = sizeof peer;
    acceptedHandle_ = ws::accept(socketHandle_, reinterpret_cast<SockAddr*>(&peer), &length);
    if (acceptedHandle_ == INVALID_SOCKET) {
        ReportSocketError("Accept");
        return acceptedHandle_;
    }
    if (const auto address = SocketAddress::FromRecord(peer, length))
        remoteSockAddr_ = *address;
    return acceptedHandle_;
}

void TCustomUSocket::Dup(TSocket newHandle) {
    if (newHandle == 0 || newHandle == INVALID_SOCKET) {
        ReportInvalid("Dup");
        return;
    }
    if (state_ != wsClosed) {
        const int closed = ws::closesocket(socketHandle_);
        socketHandle_ = INVALID_SOCKET;
        if (!Succeeded(closed != SOCKET_ERROR, "Dup (closesocket)") || !SetState(wsClosed))
            return;
    }
    socketHandle_ = newHandle;
    if (StaysAlive([this] { ApplyLinger(); }) && SelectEvents(AdoptedEvents, "WSAAsyncSelect"))
        std::ignore = SetState(wsConnected);
}

void TCustomUSocket::Adopt(UniqueFd stream) {
    // The direct call needs the library loaded and started, as any entry point would.
    LoadSocketProc({});
    Dup(direct::AdoptStream(std::move(stream)));
}

} // namespace corvex::net
