#pragma once

#include "net/tls/GnutlsHandles.h"
#include "net/tls/TlsUSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvex::net::tls {

// A failure of the TLS session: the code reported (a platform code when the connection
// itself failed) and why, in words.
struct TlsFailure {
    int code = 0;
    std::string reason;
};

// The stream below the session, in the platform's terms: a count, 0 at the peer's end
// (reads), or -1 with error set (WSAEWOULDBLOCK when nothing can move now).
struct TlsTransport {
    std::function<int(void* buffer, int size, int& error)> pull;
    std::function<int(const void* data, int len, int& error)> push;
};

enum class TlsStep : std::uint8_t { Done, Again, Failed };

// What a read gave: plaintext, the peer's orderly end of the session, nothing yet, or a
// failure (Failure() tells which).
struct TlsRead {
    enum Kind : std::uint8_t { Data, End, Again, Failed } kind;
    int count = 0;
};

// One client TLS session over a non-blocking transport: the handshake, records both ways,
// and the plaintext of the last record not read yet. Never blocks: whatever cannot move now
// answers Again, to be resumed when the transport can.
class TlsChannel {
public:
    // The failure when the settings cannot be put in place (an unreadable CA file, say).
    static std::unique_ptr<TlsChannel> Create(const TlsClientSettings& settings,
                                              TlsTransport transport, TlsFailure& failure);
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    TlsStep Handshake();
    // What the finished handshake settled.
    TlsSessionInfo Settled() const;

    // Up to size bytes of plaintext; peek leaves them to be read again.
    TlsRead Read(void* buffer, int size, bool peek);
    // Decrypts the next record when no plaintext is held: Data when some is held afterwards.
    TlsRead::Kind Fill();
    // Plaintext decrypted and not read yet.
    int Held() const { return static_cast<int>(heldEnd_ - heldBegin_); }
    // Drops the plaintext held.
    void DropHeld() { heldBegin_ = heldEnd_ = 0; }
    // Plaintext bytes read so far; a reader that took some moved it on.
    std::uint64_t Delivered() const { return delivered_; }
    // Encrypts and sends what the transport takes now: the count of bytes taken (0 when it
    // would block), or -1 when the session failed.
    int Write(const void* data, int len);
    // Sends the end of the session if the transport takes it now; never waits.
    void Bye();

    bool Failed() const { return failure_.code != 0; }
    const TlsFailure& Failure() const { return failure_; }

private:
    explicit TlsChannel(TlsTransport transport);
    bool Setup(const TlsClientSettings& settings);
    bool SetupCredentials(const TlsClientSettings& settings);
    // Records a GnuTLS failure; a failure of the transport keeps the platform's code.
    void Fail(int gnutlsCode);
    void FailWith(int code, std::string reason);
    // One record's plaintext into buffer: as gnutls_record_recv, with the failure kept.
    TlsRead Decrypt(void* buffer, int size);

    static ssize_t Push(gnutls_transport_ptr_t self, const void* data, std::size_t size);
    static ssize_t Pull(gnutls_transport_ptr_t self, void* buffer, std::size_t size);
    static int PullTimeout(gnutls_transport_ptr_t self, unsigned ms);

    TlsTransport transport_;
    AnonCredentials anonCredentials_;
    CertificateCredentials certificateCredentials_;
    SessionHandle session_;
    std::string serverName_;
    bool anonymous_ = false;
    TlsFailure failure_;
    // The platform's code of the transport's last failure, 0 when none.
    int transportError_ = 0;
    bool handshakeDone_ = false;
    // What the handshake read so far, and whether it read too much.
    std::size_t handshakeRead_ = 0;
    bool handshakeOversized_ = false;
    // Bytes of the last Write that GnuTLS holds encrypted, not yet all sent.
    int inFlight_ = 0;
    std::vector<std::uint8_t> held_;
    std::size_t heldBegin_ = 0;
    std::size_t heldEnd_ = 0;
    std::uint64_t delivered_ = 0;
};

} // namespace corvex::net::tls
