#pragma once

#include "net/socks/SocksUSocket.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvex::net {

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
// which the socket closes.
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
    // taken as the start of the handshake.
    void StartTls(const TlsClientSettings& settings);
    // Whether a TLS session was started on this connection (false again after a close).
    bool TlsStarted() const;
    // What the last handshake settled; empty values before it ended.
    const TlsSessionInfo& TlsInfo() const { return tlsInfo_; }

protected:
    TlsSessionInfo tlsInfo_;
};

} // namespace corvex::net
