// The SOCKS negotiation: greeting, authentication and connect request, and the proxy's
// replies, which arrive through the data notifications of the connection to the proxy.

#include "net/base/DebugLog.h"
#include "net/socks/SocksErrors.h"
#include "net/socks/SocksUSocket.h"
#include "net/socks/SocksWire.h"

namespace corvex::net {

namespace {

std::string ExceptionClassName(const std::exception& e) {
    return dynamic_cast<const ESocketException*>(&e) != nullptr ? "ESocketException" : "Exception";
}

} // namespace

void TCustomSocksUSocket::DoSessionConnected(std::uint16_t error) {
    if (!SocksNegotiating() || socksState_ != socksStateMethods) {
        TCustomUSocket::DoSessionConnected(error);
        return;
    }
    const auto alive = Watch();
    DoSocksConnected(error);
    if (alive.expired())
        return;
    if (error != 0) {
        TCustomUSocket::DoSessionConnected(error);
        return;
    }
    if (SocksNegotiating())
        StartNegotiation();
}

void TCustomSocksUSocket::StartNegotiation() {
    if (Socks4()) {
        SendSocksRequest();
        return;
    }
    socksAuthNumber_ = socksAuthentication_ == socksAuthenticateUsercode
                           ? socks::MethodUsercode
                           : socks::MethodNoAuthentication;
    SendToProxy(socks::Greeting(socksAuthNumber_));
}

bool TCustomSocksUSocket::HandleReply(std::uint16_t error) {
    if (error != 0) {
        SocksFail(error, "data receive error");
        return false;
    }
    switch (socksState_) {
    case socksStateConnect:
        return Socks4() ? HandleSocks4Reply() : HandleSocks5Reply();
    case socksStateAuth:
        HandleAuthReply();
        return true;
    default:
        HandleMethodReply();
        return true;
    }
}

bool TCustomSocksUSocket::GatherReply(int limit) {
    const int room = limit - socksReplyCount_;
    if (room <= 0)
        return true;
    const int received = Receive(socksReplyBuf_.data() + socksReplyCount_, room);
    if (received < 0)
        return false;
    socksReplyCount_ += received;
    return true;
}

void TCustomSocksUSocket::HandleMethodReply() {
    if (!GatherReply(ReplyCapacity))
        return;
    if (Socks4()) {
        SocksFail(socks::ErrLogic, "TUSocket logic error");
        return;
    }
    if (socksReplyCount_ < 2)
        return;
    socksReplyCount_ = 0; // whatever follows the two bytes is dropped
    const std::uint8_t method = socksReplyBuf_[1];
    if (socksReplyBuf_[0] != socks::Version5) {
        SocksFail(socks::ErrVersion, "socks version error");
    } else if (method == socks::MethodNoAuthentication) {
        if (socksAuthNumber_ != socks::MethodNoAuthentication) {
            const auto alive = Watch();
            DoSocksAuthState(socksAuthNotRequired);
            if (alive.expired() || !SocksNegotiating())
                return;
        }
        SendSocksRequest();
    } else if (method == socks::MethodUsercode) {
        SendSocksAuth();
    } else {
        SocksFail(socks::ErrMethod, "authentification method not acceptable");
    }
}

void TCustomSocksUSocket::HandleAuthReply() {
    if (!GatherReply(ReplyCapacity))
        return;
    if (socksReplyCount_ >= 1 && socksReplyBuf_[0] != socks::UsercodeVersion) {
        SocksFail(socks::ErrVersion, "socks version error");
        return;
    }
    if (socksReplyCount_ < 2)
        return;
    if (socksReplyCount_ > 2) {
        SocksFail(socks::ErrLogic, "too much data availaible");
        return;
    }
    if (socksReplyBuf_[1] != 0) {
        SocksFail(socks::ErrAuthentication, "socks authentication failed");
        return;
    }
    socksReplyCount_ = 0;
    const auto alive = Watch();
    DoSocksAuthState(socksAuthSuccess);
    if (alive.expired() || !SocksNegotiating())
        return;
    SendSocksRequest();
}

bool TCustomSocksUSocket::HandleSocks4Reply() {
    // Nothing beyond the reply is taken from the platform.
    if (!GatherReply(socks::Socks4ReplyLength) || socksReplyCount_ < socks::Socks4ReplyLength)
        return true;
    if (socksReplyBuf_[0] != socks::Socks4ReplyVersion) {
        socksReplyCount_ = 0;
        SocksFail(socks::ErrVersion, "socks version error");
        return true;
    }
    if (socksReplyBuf_[1] != socks::Socks4Granted) {
        socksReplyCount_ = 0;
        const auto failure = socks::Socks4ReplyError(socksReplyBuf_[1]);
        SocksFail(failure.code, failure.msg);
        return true;
    }
    return SocksSucceeded(socks::Socks4ReplyLength);
}

bool TCustomSocksUSocket::HandleSocks5Reply() {
    if (!GatherReply(ReplyCapacity))
        return true;
    const auto count = static_cast<std::size_t>(socksReplyCount_);
    if (count >= 1 && socksReplyBuf_[0] != socks::Version5) {
        SocksFail(socks::ErrVersion, "socks version error");
        return true;
    }
    if (count >= 2 && socksReplyBuf_[1] != 0) {
        const auto failure = socks::Socks5ReplyError(socksReplyBuf_[1]);
        SocksFail(failure.code, failure.msg);
        return true;
    }
    const std::size_t length = socks::Socks5ReplyLength(socksReplyBuf_.data(), count);
    if (length == 0 || count < length)
        return true;
    const std::uint8_t addressType = socksReplyBuf_[3];
    if (addressType != socks::AddressIPv4 && addressType != socks::AddressDomainName) {
        SocksFail(socks::ErrAddressType, "address type not supported");
        return true;
    }
    return SocksSucceeded(static_cast<int>(length));
}

bool TCustomSocksUSocket::SocksSucceeded(int replyLength) {
    socksState_ = socksStateIdle;
    // The application data read with the reply becomes readable before OnSessionConnected,
    // so a read inside that handler still gets the stream in order.
    socksLeftoverCount_ = socksReplyCount_ - replyLength;
    socksLeftoverPos_ = replyLength;
    socksReplyCount_ = 0;
    const auto alive = Watch();
    DoSessionConnected(0);
    if (alive.expired() || State() != wsConnected)
        return true;
    // The application hears of the connection with one data notification at once. The receive
    // loop asks only the platform whether more is waiting, so the leftover is offered again
    // while a pass reads some of it.
    for (;;) {
        const int before = socksLeftoverCount_;
        const bool handled = DoDataAvailable(0);
        if (alive.expired())
            return true;
        if (!handled || socksLeftoverCount_ == 0 || socksLeftoverCount_ == before)
            return handled;
    }
}

void TCustomSocksUSocket::SocksFail(int error, const std::string& msg) {
    const auto alive = Watch();
    DoSocksError(error, msg);
    if (alive.expired())
        return;
    socksState_ = socksStateIdle;
    const auto code = static_cast<std::uint16_t>(error);
    DoSessionConnected(code);
    if (alive.expired())
        return;
    TerminateSession(true, code);
}

void TCustomSocksUSocket::SendSocksRequest() {
    socksState_ = socksStateConnect;
    const auto port = static_cast<std::uint16_t>(portNumber_);
    if (!Socks4()) {
        SendToProxy(socks::Socks5ConnectRequest(addr_, port));
        return;
    }
    if (socksLevel_ == "4A") {
        SendToProxy(socks::Socks4AConnectRequest(port, socksUsercode_, addr_));
        return;
    }
    std::uint32_t address = 0;
    try {
        address = USocketResolveHost(addr_);
    } catch (const std::exception& e) {
        const auto alive = Watch();
        DoSocksError(socks::ErrLocalResolution, ExceptionClassName(e) + " " + e.what());
        if (!alive.expired())
            TerminateSession(true, socks::ErrLocalResolution);
        return;
    }
    SendToProxy(socks::Socks4ConnectRequest(port, address, socksUsercode_));
}

void TCustomSocksUSocket::SendSocksAuth() {
    socksState_ = socksStateAuth;
    const auto alive = Watch();
    DoSocksAuthState(socksAuthStart);
    if (alive.expired() || !SocksNegotiating())
        return;
    SendToProxy(socks::UsercodeRequest(socksUsercode_, socksPassword_));
}

void TCustomSocksUSocket::SendToProxy(const std::vector<std::uint8_t>& message) {
    try {
        Send(message.data(), static_cast<int>(message.size()));
    } catch (const std::exception& e) {
        // A failed send ends the session by itself; the negotiation has nothing to add.
        DebugLogDiscard("TCustomSocksUSocket::SendToProxy", e.what());
    }
}

} // namespace corvex::net
