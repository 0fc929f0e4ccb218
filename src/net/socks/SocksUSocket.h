#pragma once

#include "net/socket/USocket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvex::net {

enum TSocksAuthentication : std::uint8_t { socksNoAuthentication, socksAuthenticateUsercode };

enum TSocksAuthState : std::uint8_t {
    socksAuthStart,
    socksAuthSuccess,
    socksAuthFailure,
    socksAuthNotRequired
};

using TSocksErrorEvent =
    std::function<void(TCustomUSocket& sender, int error, const std::string& msg)>;
using TSocksAuthStateEvent = std::function<void(TCustomUSocket& sender, TSocksAuthState state)>;

// A stream socket that reaches its destination through a SOCKS 4, 4A or 5 proxy. A non-empty
// SocksServer before Connect switches the proxy on: the connection goes to the proxy, the
// socket negotiates by itself, and OnSessionConnected comes only once the proxy reports the
// destination connected. The proxy's replies never reach OnDataAvailable. Every close resets
// SocksServer, SocksPort and SocksLevel, so the proxy is configured again for each Connect;
// with SocksServer empty the socket behaves exactly like TCustomUSocket.
class TCustomSocksUSocket : public TCustomUSocket {
public:
    explicit TCustomSocksUSocket(void* owner = nullptr);

    // The TCP connection to the proxy completed (0) or failed (the platform's code).
    TSessionConnected OnSocksConnected;
    // The negotiation failed; OnSessionConnected and OnSessionClosed follow with the code.
    TSocksErrorEvent OnSocksError;
    TSocksAuthStateEvent OnSocksAuthState;

    // Server, port and level may change only while closed. Server and port are stored
    // trimmed; the level is "4", "4A" or "5".
    const std::string& SocksServer() const { return socksServer_; }
    void SetSocksServer(const std::string& value);
    const std::string& SocksPort() const { return socksPort_; }
    void SetSocksPort(const std::string& value);
    const std::string& SocksLevel() const { return socksLevel_; }
    void SetSocksLevel(const std::string& value);
    // The SOCKS 4/4A user id and the SOCKS 5 user name; kept across closes.
    const std::string& SocksUsercode() const { return socksUsercode_; }
    void SetSocksUsercode(const std::string& value) { socksUsercode_ = value; }
    // The SOCKS 5 password; kept across closes and never part of any report.
    const std::string& SocksPassword() const { return socksPassword_; }
    void SetSocksPassword(const std::string& value) { socksPassword_ = value; }
    // Consulted for SOCKS 5 only.
    TSocksAuthentication SocksAuthentication() const { return socksAuthentication_; }
    void SetSocksAuthentication(TSocksAuthentication value) { socksAuthentication_ = value; }

    void Connect() override;
    void Listen() override;
    // Counts the application data that came with the proxy's last reply first.
    int RcvdCount() override;

protected:
    void ResetDefaults() override;
    // Without a proxy both hand straight on to the core, inline in the layers above.
    TDataOffer DoDataAvailable(std::uint16_t error) override {
        if (!SocksNegotiating())
            return TCustomUSocket::DoDataAvailable(error);
        return HandleReply(error);
    }
    int RecvRaw(void* buffer, int size, int flags) override {
        if (socksLeftoverCount_ <= 0 || size <= 0)
            return TCustomUSocket::RecvRaw(buffer, size, flags);
        return TakeLeftover(buffer, size);
    }
    bool DoSessionConnected(std::uint16_t error) override;
    bool DoSessionClosed(std::uint16_t error) override;

    // Whether a negotiation with the proxy is under way.
    bool SocksNegotiating() const { return socksServerAssigned_ && socksState_ != socksStateIdle; }

private:
    enum TSocksState : std::uint8_t {
        socksStateIdle,
        socksStateMethods, // connecting to the proxy, then waiting for the method reply
        socksStateAuth,    // waiting for the authentication reply
        socksStateConnect  // waiting for the connect reply
    };
    // Big enough for the longest SOCKS 5 reply (7 bytes plus a 255-byte host name) and the
    // application data read with it.
    static constexpr int ReplyCapacity = 512;

    void ResetSocksDefaults();
    bool Socks4() const { return socksLevel_.front() == '4'; }

    // Out of line, so that without a proxy a data notification or a read is a test and a
    // call of the core. The proxy's reply during the negotiation, in place of a data
    // notification.
    [[gnu::noinline]] TDataOffer HandleReply(std::uint16_t error);
    // Hands out application data that came with the proxy's last reply.
    [[gnu::noinline]] int TakeLeftover(void* buffer, int size);

    // Negotiation steps, one per reply awaited; each false when a handler destroyed the
    // socket.
    bool StartNegotiation();
    bool HandleMethodReply();
    bool HandleAuthReply();
    TDataOffer HandleSocks4Reply();
    TDataOffer HandleSocks5Reply();
    // Reads more of the reply, up to limit bytes in all; false when the read failed.
    bool GatherReply(int limit);
    bool SendSocksRequest();
    bool SendSocksAuth();
    bool SendToProxy(const std::vector<std::uint8_t>& message);
    // Ends the negotiation with OnSocksError, OnSessionConnected and a close.
    bool SocksFail(int error, const std::string& msg);
    // The destination is connected; the bytes gathered beyond the reply's replyLength are
    // application data. Gives the result of the data notification that follows.
    TDataOffer SocksSucceeded(int replyLength);

    std::string socksServer_;
    std::string socksPort_;
    std::string socksLevel_ = "5";
    std::string socksUsercode_;
    std::string socksPassword_;
    TSocksAuthentication socksAuthentication_ = socksNoAuthentication;
    bool socksServerAssigned_ = false;
    TSocksState socksState_ = socksStateIdle;
    std::uint8_t socksAuthNumber_ = 0;
    std::array<std::uint8_t, ReplyCapacity> socksReplyBuf_{};
    int socksReplyCount_ = 0;
    int socksLeftoverCount_ = 0;
    int socksLeftoverPos_ = 0;
};

} // namespace corvex::net
