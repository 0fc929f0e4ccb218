#pragma once

#include "net/socks/SocksUSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex::net {

namespace tls {
class TlsChannel;
struct TlsFailure;
} // namespace tls

// Posted to the socket itself when decrypted bytes wait for a reader or a failure found
// inside a read is to end the session.
constexpr std::uint32_t MsgTlsDue = 0x415;

// Codes of TLS failures, as OnTlsHandshakeDone and OnSessionClosed give them: TlsErrorBase
// plus the TLS library's own error number (negated). A failure of the connection itself
// keeps the platform's code (10054, say).
constexpr int TlsErrorBase = 21000;
constexpr int TlsErrorSpan = 10000;

// How a TLS client session checks its peer.
struct TlsClientSettings {
    // Anonymous Diffie-Hellman: the server shows no certificate and none is checked.
    bool anonymous = false;
    // The name the server's certificate must carry: the host as the user typed it, not the
    // address it resolved to. Sent as the server name indication when it is a name.
    std::string serverName;
    // Trust anchors (PEM) taken besides the system's store; empty: the system's store only.
    std::string caFile;
};

// Why the server's certificate could not be verified; none set: verified.
enum TlsCertificateProblem : unsigned {
    certUnknownIssuer = 1u << 0, // no chain to a trusted authority (self-signed included)
    certNameMismatch = 1u << 1,  // not issued for the name asked for
    certExpired = 1u << 2,
    certNotYetValid = 1u << 3,
    certRevoked = 1u << 4,
    certInvalid = 1u << 5, // any other flaw: bad signature, insecure algorithm, unreadable
};

// The server's own certificate, as a user is shown it.
struct TlsPeerCertificate {
    std::string subject; // distinguished names as text
    std::string issuer;
    std::string notBefore; // "2026-12-17 12:00:00 UTC"
    std::string notAfter;
    std::string sha256Fingerprint; // upper-case hex pairs joined by ':'
    unsigned problems = 0;         // TlsCertificateProblem bits
};

// What the handshake settled.
struct TlsSessionInfo {
    std::string version; // "TLS1.3"
    std::string cipher;  // "AES-256-GCM"
    bool anonymous = false;
    std::optional<TlsPeerCertificate> certificate; // none when anonymous
};

// The handshake ended: error 0 and the session is up (the certificate, if any, may still
// have problems for the caller to judge), or a failure with its reason in words, after
// which the socket closes with the same code.
using TTlsHandshakeDone =
    std::function<void(TCustomUSocket& sender, std::uint16_t error, const std::string& reason)>;

// A stream socket that can turn to TLS (client side) part way through a connection: after
// StartTls every byte sent is encrypted and every byte received is decrypted, for the
// layers above as for the user. The handshake runs on the socket's own events, never
// blocking the loop.
class TCustomTlsUSocket : public TCustomSocksUSocket {
public:
    explicit TCustomTlsUSocket(void* owner = nullptr);
    ~TCustomTlsUSocket() override;

    TTlsHandshakeDone OnTlsHandshakeDone;

    // Starts the client handshake on the connected stream. Data waiting from the peer is
    // taken as the start of the handshake. Data sent before the handshake ends waits for it.
    void StartTls(const TlsClientSettings& settings);
    // Whether a TLS session was started on this connection (false again after a close).
    bool TlsStarted() const;
    // What the last handshake settled; empty values before it ended.
    const TlsSessionInfo& TlsInfo() const { return tlsInfo_; }
    // Why the last TLS session failed, in words (the handshake's reason, or what ended an
    // established session: garbage instead of a record, say); empty when it did not. Kept
    // after the close, until the next StartTls.
    const std::string& TlsFailure() const { return tlsFailure_; }

    // Counts the plaintext waiting once TLS runs.
    int RcvdCount() override;
    int Send(const void* data, int len) override;
    // Sending shut down with TLS running says goodbye first, if it can go out now.
    void Shutdown(int how) override;
    void Resume() override;

protected:
    void ResetDefaults() override;
    void DispatchLayerMessage(Message& msg) override;
    // Without TLS all of these hand straight on to the layer below, inline in the layers
    // above.
    TDataOffer DoDataAvailable(std::uint16_t error) override {
        if (tlsState_ == tlsIdle || SocksNegotiating())
            return TCustomSocksUSocket::DoDataAvailable(error);
        return HandleTlsData(error);
    }
    int RecvRaw(void* buffer, int size, int flags) override {
        if (tlsState_ == tlsIdle)
            return TCustomSocksUSocket::RecvRaw(buffer, size, flags);
        return ReadPlaintext(buffer, size, flags);
    }
    int TransmitRaw(const void* data, int len) override {
        if (tlsState_ == tlsIdle)
            return TCustomSocksUSocket::TransmitRaw(data, len);
        return WriteEncrypted(data, len);
    }
    bool DoDataSent(std::uint16_t error) override;

    // Whether the handshake is under way: the peer's bytes are the handshake's, not data.
    bool TlsHandshaking() const { return tlsState_ == tlsHandshaking; }

    TlsSessionInfo tlsInfo_;

private:
    enum TTlsState : std::uint8_t { tlsIdle, tlsHandshaking, tlsEstablished, tlsFailed };

    void ResetTlsDefaults();
    // Out of line, so that without TLS a data notification or a read is a test and a call of
    // the layer below. The data notification once TLS runs: the handshake's next step, or
    // plaintext offered to the layers above.
    [[gnu::noinline]] TDataOffer HandleTlsData(std::uint16_t error);
    [[gnu::noinline]] int ReadPlaintext(void* buffer, int size, int flags);
    [[gnu::noinline]] int WriteEncrypted(const void* data, int len);
    // Offers the plaintext held while readers take some; gives what the last offer gave.
    TDataOffer OfferPlaintext(std::uint16_t error);
    // Each false when a handler destroyed the socket.
    bool ContinueHandshake();
    bool HandshakeSucceeded();
    bool HandshakeFailed(const tls::TlsFailure& failure);
    bool SessionFailed();
    // Posts MsgTlsDue unless one waits already.
    void QueueTlsDue();
    void HandleTlsDue();

    TTlsState tlsState_ = tlsIdle;
    std::unique_ptr<tls::TlsChannel> channel_;
    std::string tlsFailure_;
    // What the application sent while the handshake ran.
    std::vector<std::uint8_t> sentDuringHandshake_;
    bool tlsDueQueued_ = false;
    // Plaintext is being offered to the layers above: leftovers are offered by that loop.
    bool offeringPlaintext_ = false;
};

} // namespace corvex::net
