// The SOCKS client's properties and the operations it adapts: Connect, Listen and the reads.

#include "net/socks/SocksUSocket.h"

#include "net/socks/SocksWire.h"

#include <algorithm>
#include <cstring>

namespace corvex::net {

namespace {

std::string Trimmed(const std::string& s) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(s.begin(), s.end(), blank);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string LowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return s;
}

} // namespace

TCustomSocksUSocket::TCustomSocksUSocket(void* owner) : TCustomUSocket(owner) {
    ResetSocksDefaults();
}

void TCustomSocksUSocket::ResetDefaults() {
    TCustomUSocket::ResetDefaults();
    ResetSocksDefaults();
}

void TCustomSocksUSocket::ResetSocksDefaults() {
    socksState_ = socksStateIdle;
    socksServer_.clear();
    socksPort_.clear();
    // Moved in whole: GCC 12 warns falsely (-Wrestrict) when a one-character literal is
    // assigned to a std::string.
    socksLevel_ = std::string("5");
    socksLeftoverCount_ = 0;
    socksServerAssigned_ = false;
}

void TCustomSocksUSocket::SetSocksServer(const std::string& value) {
    if (State() != wsClosed) {
        ReportError("Can't change socks server if not closed");
        return;
    }
    socksServer_ = Trimmed(value);
    socksServerAssigned_ = !socksServer_.empty();
}

void TCustomSocksUSocket::SetSocksPort(const std::string& value) {
    if (State() != wsClosed) {
        ReportError("Can't change socks port if not closed");
        return;
    }
    socksPort_ = Trimmed(value);
}

void TCustomSocksUSocket::SetSocksLevel(const std::string& value) {
    if (State() != wsClosed) {
        ReportError("Can't change socks level if not closed");
        return;
    }
    if (value != "4" && value != "5" && value != "4A" && value != "4a") {
        ReportError("Invalid socks level. Must be 4, 4A or 5.");
        return;
    }
    socksLevel_ = value == "4a" ? "4A" : value;
}

void TCustomSocksUSocket::Connect() {
    if (!socksServerAssigned_) {
        TCustomUSocket::Connect();
        return;
    }
    if (LowerCase(proto_) != "tcp") {
        ReportError("tcp is the only protocol supported thru socks server");
        return;
    }
    const std::string problem =
        socks::RequestFieldProblem(socksLevel_, socksAuthentication_ == socksAuthenticateUsercode,
                                   socksUsercode_, socksPassword_, addr_);
    if (!problem.empty()) {
        ReportError("connect: " + problem);
        return;
    }
    // The connection goes to the proxy; Port names the destination. The proxy's endpoint is
    // resolved at every attempt: what an earlier attempt resolved may be Addr:Port.
    SockAddrIn proxy;
    if (!Resolved("connect: ", [&] {
            proxy = Endpoint(socksServer_, socksPort_);
            portNumber_ = PortNumber(port_);
        }))
        return;
    remoteSockAddr_ = SocketAddress(proxy);
    portValid_ = addrValid_ = true;
    if (!StaysAlive([this] { TCustomUSocket::Connect(); }))
        return;
    // The endpoint held is the proxy's, not Addr:Port's: a later attempt resolves again.
    portValid_ = addrValid_ = false;
    // The negotiation waits for the proxy connection only once it is under way, so a Connect
    // the core refuses, for example on a socket in use, leaves any session as it was.
    if (State() == wsConnecting) {
        socksState_ = socksStateMethods;
        socksReplyCount_ = 0;
    }
}

void TCustomSocksUSocket::Listen() {
    if (socksServerAssigned_) {
        ReportError("Listening is not supported thru socks server");
        return;
    }
    TCustomUSocket::Listen();
}

int TCustomSocksUSocket::RcvdCount() {
    if (socksLeftoverCount_ > 0)
        return socksLeftoverCount_;
    return TCustomUSocket::RcvdCount();
}

int TCustomSocksUSocket::TakeLeftover(void* buffer, int size) {
    const int count = std::min(size, socksLeftoverCount_);
    std::memcpy(buffer, socksReplyBuf_.data() + socksLeftoverPos_, static_cast<std::size_t>(count));
    socksLeftoverPos_ += count;
    socksLeftoverCount_ -= count;
    return count;
}

bool TCustomSocksUSocket::DoSessionClosed(std::uint16_t error) {
    if (SocksNegotiating() && socksState_ == socksStateAuth &&
        !Raise(OnSocksAuthState, socksAuthFailure))
        return false;
    return TCustomUSocket::DoSessionClosed(error);
}

} // namespace corvex::net
