// The SOCKS negotiation: greeting, authentication and connect request, and the proxy's
// replies, which arrive through the data notifications of the connection to the proxy.

#include "net/base/DebugLog.h"
#include "net/socks/SocksErrors.h"
#include "net/socks/SocksUSocket.h"
#include "net/socks/SocksWire.h"

namespace corvex::net {

namespace {

std::string ExceptionClassName(const std::exception& e) {
    // Only these two names appear, so any other std::exception type reads as "Exception".
    return dynamic_cast<const ESocketException*>(&e) != nullptr ? "ESocketException" : "Exception";
}

} // namespace

// In the methods state of a negotiation, this call means the connection to the proxy has
// completed: OnSocksConnected runs first, then an error goes to the base as a failed connect, and
// success starts the negotiation. Every other call, including SocksFail's, goes straight to the
// base, which is how the application hears of the session.
bool TCustomSocksUSocket::DoSessionConnected(std::uint16_t error) {
    if (!SocksNegotiating() || socksState_ != socksStateMethods)
        return TCustomUSocket::DoSessionConnected(error);
    if (!Raise(OnSocksConnected, error))
        return false;
    if (error != 0)
        return TCustomUSocket::DoSessionConnected(error);
    // A handler may have ended the negotiation; then nothing is sent and the result is true.
    return !SocksNegotiating() || StartNegotiation();
}

bool TCustomSocksUSocket::StartNegotiation() {
    // SOCKS 4 has no greeting and sends its connect request at once.
    if (Socks4())
        return SendSocksRequest();
    socksAuthNumber_ = socksAuthentication_ == socksAuthenticateUsercode
                           ? socks::MethodUsercode
                           : socks::MethodNoAuthentication;
    return SendToProxy(socks::Greeting(socksAuthNumber_));
}

TDataOffer TCustomSocksUSocket::HandleReply(std::uint16_t error) {
    if (error != 0)
        return SocksFail(error, "data receive error") ? TDataOffer::Unheard : TDataOffer::Gone;
    switch (socksState_) {
    case socksStateConnect:
        return Socks4() ? HandleSocks4Reply() : HandleSocks5Reply();
    case socksStateAuth:
        return TakenUnlessGone(HandleAuthReply());
    default:
        return TakenUnlessGone(HandleMethodReply());
    }
}

// Appends at most limit minus the bytes held, so a reply split over several notifications builds
// up in socksReplyBuf_; with limit 8 and 3 bytes held, at most 5 are read. Returns false only on a
// receive error.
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

bool TCustomSocksUSocket::HandleMethodReply() {
    if (!GatherReply(ReplyCapacity))
        return true;
    if (Socks4())
        return SocksFail(socks::ErrLogic, "TUSocket logic error");
    if (socksReplyCount_ < 2)
        return true;
    socksReplyCount_ = 0; // whatever follows the two bytes is dropped
    const std::uint8_t method = socksReplyBuf_[1];
    if (socksReplyBuf_[0] != socks::Version5)
        return SocksFail(socks::ErrVersion, "socks version error");
    if (method == socks::MethodUsercode)
        return SendSocksAuth();
    if (method != socks::MethodNoAuthentication)
        return SocksFail(socks::ErrMethod, "authentification method not acceptable");
    // socksAuthNotRequired is raised only when username authentication was offered and the proxy
    // chose none.
    if (socksAuthNumber_ != socks::MethodNoAuthentication &&
        !Raise(OnSocksAuthState, socksAuthNotRequired))
        return false;
    return !SocksNegotiating() || SendSocksRequest();
}

bool TCustomSocksUSocket::HandleAuthReply() {
    if (!GatherReply(ReplyCapacity))
        return true;
    // The version is checked as soon as the first byte is in, before the second arrives.
    if (socksReplyCount_ >= 1 && socksReplyBuf_[0] != socks::UsercodeVersion)
        return SocksFail(socks::ErrVersion, "socks version error");
    if (socksReplyCount_ < 2)
        return true;
    // Bytes beyond the two-byte reply have no place in the negotiation, so they fail it.
    if (socksReplyCount_ > 2)
        return SocksFail(socks::ErrLogic, "too much data availaible");
    if (socksReplyBuf_[1] != 0)
        return SocksFail(socks::ErrAuthentication, "socks authentication failed");
    socksReplyCount_ = 0;
    if (!Raise(OnSocksAuthState, socksAuthSuccess))
        return false;
    return !SocksNegotiating() || SendSocksRequest();
}

// The SOCKS 4 reply has a fixed length and is gathered until complete. A wrong version byte or any
// code other than granted fails the negotiation, and the byte count is reset first.
TDataOffer TCustomSocksUSocket::HandleSocks4Reply() {
    // Nothing beyond the reply is taken from the platform.
    if (!GatherReply(socks::Socks4ReplyLength) || socksReplyCount_ < socks::Socks4ReplyLength)
        return TDataOffer::Taken;
    if (socksReplyBuf_[0] != socks::Socks4ReplyVersion) {
        socksReplyCount_ = 0;
        return TakenUnlessGone(SocksFail(socks::ErrVersion, "socks version error"));
    }
    if (socksReplyBuf_[1] != socks::Socks4Granted) {
        socksReplyCount_ = 0;
        const auto failure = socks::Socks4ReplyError(socksReplyBuf_[1]);
        return TakenUnlessGone(SocksFail(failure.code, failure.msg));
    }
    return SocksSucceeded(socks::Socks4ReplyLength);
}

TDataOffer TCustomSocksUSocket::HandleSocks5Reply() {
    if (!GatherReply(ReplyCapacity))
        return TDataOffer::Taken;
    const auto count = static_cast<std::size_t>(socksReplyCount_);
    if (count >= 1 && socksReplyBuf_[0] != socks::Version5)
        return TakenUnlessGone(SocksFail(socks::ErrVersion, "socks version error"));
    if (count >= 2 && socksReplyBuf_[1] != 0) {
        const auto failure = socks::Socks5ReplyError(socksReplyBuf_[1]);
        return TakenUnlessGone(SocksFail(failure.code, failure.msg));
    }
    const std::size_t length = socks::Socks5ReplyLength(socksReplyBuf_.data(), count);
    // A length of 0, or one larger than the bytes held, means waiting for more data.
    if (length == 0 || count < length)
        return TDataOffer::Taken;
    // Byte 3 of a SOCKS 5 reply is the address type; only IPv4 and domain-name replies are
    // accepted, and only once the whole reply is in.
    const std::uint8_t addressType = socksReplyBuf_[3];
    if (addressType != socks::AddressIPv4 && addressType != socks::AddressDomainName)
        return TakenUnlessGone(SocksFail(socks::ErrAddressType, "address type not supported"));
    return SocksSucceeded(static_cast<int>(length));
}

// Bytes read past the reply stay in socksReplyBuf_ as a leftover. For example, 14 bytes held with
// a 10-byte reply leave 4 bytes, starting at offset 10, for RcvdCount and the reads.
TDataOffer TCustomSocksUSocket::SocksSucceeded(int replyLength) {
    socksState_ = socksStateIdle;
    // The application data read with the reply becomes readable before OnSessionConnected,
    // so a read inside that handler still gets the stream in order.
    socksLeftoverCount_ = socksReplyCount_ - replyLength;
    socksLeftoverPos_ = replyLength;
    socksReplyCount_ = 0;
    if (!DoSessionConnected(0))
        return TDataOffer::Gone;
    // An OnSessionConnected handler may have closed the socket; the leftover is then not offered.
    if (State() != wsConnected)
        return TDataOffer::Taken;
    // The application hears of the connection with one data notification at once. The receive
    // loop asks only the platform whether more is waiting, so the leftover is offered again
    // while a pass reads some of it.
    for (;;) {
        const int before = socksLeftoverCount_;
        const TDataOffer offer = DoDataAvailable(0);
        // Stops when the handler did not take the data, when the leftover is used up, or when a
        // pass read none of it. With 4 bytes left, a pass that reads 3 leads to another pass, and
        // a pass that reads none ends the loop.
        if (offer != TDataOffer::Taken || socksLeftoverCount_ == 0 || socksLeftoverCount_ == before)
            return offer;
    }
}

// Raises OnSocksError, then reports a failed connect through DoSessionConnected with the same
// code, then ends the session. The result is false once the object is gone.
bool TCustomSocksUSocket::SocksFail(int error, const std::string& msg) {
    if (!Raise(OnSocksError, error, msg))
        return false;
    socksState_ = socksStateIdle;
    // The SOCKS error numbers, around 20000, fit in 16 bits unchanged.
    const auto code = static_cast<std::uint16_t>(error);
    return DoSessionConnected(code) && TerminateSession(true, code);
}

bool TCustomSocksUSocket::SendSocksRequest() {
    socksState_ = socksStateConnect;
    // portNumber_ was resolved by Connect before the connection to the proxy opened.
    const auto port = static_cast<std::uint16_t>(portNumber_);
    if (!Socks4())
        return SendToProxy(socks::Socks5ConnectRequest(addr_, port));
    // SOCKS 4A passes the host name to the proxy; plain SOCKS 4 needs the address resolved locally
    // first.
    if (socksLevel_ == "4A")
        return SendToProxy(socks::Socks4AConnectRequest(port, socksUsercode_, addr_));
    std::uint32_t address = 0;
    try {
        address = USocketResolveHost(addr_);
    } catch (const std::exception& e) {
        // A local resolution failure raises OnSocksError with the exception's class and text and
        // then ends the session, without the DoSessionConnected call that SocksFail makes.
        return Raise(OnSocksError, socks::ErrLocalResolution,
                     ExceptionClassName(e) + " " + e.what()) &&
               TerminateSession(true, socks::ErrLocalResolution);
    }
    return SendToProxy(socks::Socks4ConnectRequest(port, address, socksUsercode_));
}

bool TCustomSocksUSocket::SendSocksAuth() {
    // Set before the handler runs, so if the session closes from here on, DoSessionClosed raises
    // socksAuthFailure.
    socksState_ = socksStateAuth;
    if (!Raise(OnSocksAuthState, socksAuthStart))
        return false;
    return !SocksNegotiating() ||
           SendToProxy(socks::UsercodeRequest(socksUsercode_, socksPassword_));
}

bool TCustomSocksUSocket::SendToProxy(const std::vector<std::uint8_t>& message) {
    // Exceptions from Send are logged and dropped; the result only tells whether the object is
    // still alive.
    return StaysAlive([&] {
        try {
            Send(message.data(), static_cast<int>(message.size()));
        } catch (const std::exception& e) {
            // A failed send ends the session by itself; the negotiation has nothing to add.
            DebugLogDiscard("TCustomSocksUSocket::SendToProxy", e.what());
        }
    });
}

} // namespace corvex::net
