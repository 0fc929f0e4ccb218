// Address queries: peer and bound address and port.

#include "net/socket/USocket.h"

namespace corvex::net {

namespace {

// Returned by every text query below in place of an address or port whenever the state is wrong,
// the library query fails, or the address renders as empty.
const std::string ErrorText = "error";

// Substitutes ErrorText for an empty rendering, so the text queries never return an empty string.
std::string TextOr(const std::string& text) {
    return text.empty() ? ErrorText : text;
}

// One of the socket's addresses, as the library gives it; none when it fails.
using AddressQuery = int (*)(TSocket s, SockAddr* name, int* namelen);

std::optional<SocketAddress> QueryAddress(TSocket handle, AddressQuery query) {
    // length is in and out: it starts at the buffer's size, and the size the library writes back
    // is what FromRecord receives with the record.
    SockAddrIn6 record; // room for either family's record
    int length = sizeof record;
    // Nothing is reported here; each caller decides whether a failed query is an error worth
    // reporting.
    if (query(handle, reinterpret_cast<SockAddr*>(&record), &length) == SOCKET_ERROR)
        return std::nullopt;
    return SocketAddress::FromRecord(record, length);
}

} // namespace

// Only a connected socket has a peer, so other states return none without a report, while a failed
// getpeername is reported under funcName before the empty result is returned.
std::optional<SocketAddress> TCustomUSocket::PeerSockAddrReported(const std::string& funcName) {
    if (state_ != wsConnected)
        return std::nullopt;
    const auto peer = QueryAddress(socketHandle_, ws::getpeername);
    if (!peer)
        ReportSocketError(funcName);
    return peer;
}

std::string TCustomUSocket::PeerAddr() {
    const auto peer = PeerSockAddrReported("GetPeerName");
    return peer ? TextOr(peer->Text()) : ErrorText;
}

std::string TCustomUSocket::PeerPort() {
    const auto peer = PeerSockAddrReported("GetPeerPort");
    // Port() is put through ntohs before printing, so a peer on port 80 prints as "80" rather than
    // its network-order value.
    return peer ? std::to_string(ws::ntohs(peer->Port())) : ErrorText;
}

std::string TCustomUSocket::BoundAddr() {
    const auto local = BoundSockAddr();
    return local ? TextOr(local->Text()) : ErrorText;
}

std::string TCustomUSocket::BoundPort() {
    const auto local = BoundSockAddr();
    return local ? std::to_string(ws::ntohs(local->Port())) : ErrorText;
}

// Only the bound, connected and listening states have a local address; any other state, and a
// failed getsockname too, yield none without any report.
std::optional<SocketAddress> TCustomUSocket::BoundSockAddr() {
    if (state_ != wsBound && state_ != wsConnected && state_ != wsListening)
        return std::nullopt;
    return QueryAddress(socketHandle_, ws::getsockname);
}

// size is taken by value, so the length getpeername writes back never reaches the caller; the
// result is -1 when not connected, otherwise getpeername's own return value.
int TCustomUSocket::PeerSockAddr(void* buffer, int size) {
    if (state_ != wsConnected)
        return -1;
    return ws::getpeername(socketHandle_, static_cast<SockAddr*>(buffer), &size);
}

// Unlike the other queries, there is no state check: getsockname runs on whatever handle is
// stored, and *size is updated in place.
int TCustomUSocket::LocalSockAddr(void* buffer, int* size) {
    return ws::getsockname(socketHandle_, static_cast<SockAddr*>(buffer), size);
}

} // namespace corvex::net
