// Address queries: peer and bound address and port.

#include "net/socket/USocket.h"

namespace corvex::net {

namespace {

const std::string ErrorText = "error";

std::string DottedText(const InAddr& address) {
    const char* text = ws::inet_ntoa(address);
    return text != nullptr ? text : ErrorText;
}

} // namespace

std::string TCustomUSocket::PeerAddr() {
    if (state_ != wsConnected)
        return ErrorText;
    SockAddrIn peer;
    int length = sizeof peer;
    if (ws::getpeername(socketHandle_, reinterpret_cast<SockAddr*>(&peer), &length) ==
        SOCKET_ERROR) {
        ReportSocketError("GetPeerName");
        return ErrorText;
    }
    return DottedText(peer.sin_addr);
}

std::string TCustomUSocket::PeerPort() {
    if (state_ != wsConnected)
        return ErrorText;
    SockAddrIn peer;
    int length = sizeof peer;
    if (ws::getpeername(socketHandle_, reinterpret_cast<SockAddr*>(&peer), &length) ==
        SOCKET_ERROR) {
        ReportSocketError("GetPeerPort");
        return ErrorText;
    }
    return std::to_string(ws::ntohs(peer.sin_port));
}

std::string TCustomUSocket::BoundAddr() {
    SockAddrIn local;
    if (!BoundSockAddr(local))
        return ErrorText;
    return DottedText(local.sin_addr);
}

std::string TCustomUSocket::BoundPort() {
    SockAddrIn local;
    if (!BoundSockAddr(local))
        return ErrorText;
    return std::to_string(ws::ntohs(local.sin_port));
}

bool TCustomUSocket::BoundSockAddr(SockAddrIn& local) {
    if (state_ != wsBound && state_ != wsConnected && state_ != wsListening)
        return false;
    int length = sizeof local;
    return ws::getsockname(socketHandle_, reinterpret_cast<SockAddr*>(&local), &length) !=
           SOCKET_ERROR;
}

int TCustomUSocket::PeerSockAddr(void* buffer, int size) {
    if (state_ != wsConnected)
        return -1;
    return ws::getpeername(socketHandle_, static_cast<SockAddr*>(buffer), &size);
}

int TCustomUSocket::LocalSockAddr(void* buffer, int* size) {
    return ws::getsockname(socketHandle_, static_cast<SockAddr*>(buffer), size);
}

} // namespace corvex::net
