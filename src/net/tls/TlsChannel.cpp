/*
 * Runs a non-blocking GnuTLS client session over a transport given as push and pull callbacks.
 * Create builds the session with anonymous or certificate credentials; the owner then calls
 * Handshake until it stops returning Again, reads Settled for what was agreed, moves data with
 * Read and Write, and ends with Bye. Push and Pull turn the transport's would-block into EAGAIN,
 * so GnuTLS calls return GNUTLS_E_AGAIN and are resumed on the next readiness. The first failure
 * is kept in failure_, and Handshake, Decrypt and Write then report failure without touching the
 * session.
 */
#include "net/tls/TlsChannel.h"

#include "net/tls/PeerCertificate.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>

namespace corvex::net::tls {

namespace {

// The largest plaintext a record carries.
constexpr std::size_t RecordPlaintext = 16384;
// The most a server's handshake may bring. GnuTLS gathers a handshake message whole before
// it checks its size, and a message may say it is 16 MiB long: a certificate chain beyond
// this ends the handshake instead of growing memory. Real chains stay far below.
constexpr std::size_t HandshakeMessageLimit = 128 * 1024;
// Pull refuses to read once this many bytes came before the handshake finished.
constexpr std::size_t HandshakeReadLimit = 2 * HandshakeMessageLimit;

// Anonymous Diffie-Hellman exists up to TLS 1.2 only. Finite-field DH first: GnuTLS pairs
// it with AES-GCM, while its anonymous elliptic-curve suites carry CBC with SHA-1, at a
// fraction of the speed; servers follow the client's order.
constexpr const char* AnonymousPriority = "NORMAL:-VERS-TLS1.3:+ANON-DH:+ANON-ECDH";
constexpr const char* CertificatePriority = "NORMAL";

bool IsAddressLiteral(const std::string& name) {
    // Big enough for either family: inet_pton writes 4 bytes for IPv4 and 16 for IPv6.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name.c_str(), address) == 1 ||
           inet_pton(AF_INET6, name.c_str(), address) == 1;
}

std::string Reason(int gnutlsCode) {
    return gnutls_strerror(gnutlsCode);
}

int ClampedCount(std::size_t size) {
    // The transport counts in int, so a larger size is cut to INT_MAX; GnuTLS accepts short
    // counts, so this only splits the transfer.
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

TlsChannel::TlsChannel(TlsTransport transport) : transport_(std::move(transport)) {}

std::unique_ptr<TlsChannel> TlsChannel::Create(const TlsClientSettings& settings,
                                               TlsTransport transport, TlsFailure& failure) {
    std::unique_ptr<TlsChannel> channel(new TlsChannel(std::move(transport)));
    if (!channel->Setup(settings)) {
        // The failed channel is destroyed with its session here, so its failure is copied out
        // first.
        failure = channel->failure_;
        return nullptr;
    }
    return channel;
}

bool TlsChannel::Setup(const TlsClientSettings& settings) {
    anonymous_ = settings.anonymous;
    serverName_ = settings.serverName;
    gnutls_session_t raw = nullptr;
    // GNUTLS_NONBLOCK lets calls return GNUTLS_E_AGAIN instead of waiting on the transport.
    int result = gnutls_init(&raw, GNUTLS_CLIENT | GNUTLS_NONBLOCK);
    if (result < 0) {
        Fail(result);
        return false;
    }
    // Owned from here on, so each later failure return frees the session with the channel.
    session_.reset(raw);
    if (!SetupCredentials(settings))
        return false;
    result = gnutls_priority_set_direct(raw, anonymous_ ? AnonymousPriority : CertificatePriority,
                                        nullptr);
    if (result < 0) {
        Fail(result);
        return false;
    }
    // Server name indication only for certificate sessions with a real host name, since it may not
    // carry IP address literals.
    if (!anonymous_ && !serverName_.empty() && !IsAddressLiteral(serverName_))
        gnutls_server_name_set(raw, GNUTLS_NAME_DNS, serverName_.data(), serverName_.size());
    // GnuTLS refuses any handshake message longer than this.
    gnutls_handshake_set_max_packet_length(raw, HandshakeMessageLimit);
    // Waiting is the event loop's business: the handshake only ever resumes.
    gnutls_handshake_set_timeout(raw, GNUTLS_INDEFINITE_TIMEOUT);
    // this reaches Push, Pull and PullTimeout as self, so the channel must stay at this address
    // while the session lives.
    gnutls_transport_set_ptr(raw, this);
    gnutls_transport_set_push_function(raw, &TlsChannel::Push);
    gnutls_transport_set_pull_function(raw, &TlsChannel::Pull);
    gnutls_transport_set_pull_timeout_function(raw, &TlsChannel::PullTimeout);
    return true;
}

bool TlsChannel::SetupCredentials(const TlsClientSettings& settings) {
    gnutls_session_t session = session_.get();
    if (settings.anonymous) {
        gnutls_anon_client_credentials_t raw = nullptr;
        const int result = gnutls_anon_allocate_client_credentials(&raw);
        if (result < 0) {
            Fail(result);
            return false;
        }
        // Owned before it is attached, so a failed attach still frees it with the channel.
        anonCredentials_.reset(raw);
        const int set = gnutls_credentials_set(session, GNUTLS_CRD_ANON, raw);
        if (set < 0)
            Fail(set);
        return set >= 0;
    }
    gnutls_certificate_credentials_t raw = nullptr;
    int result = gnutls_certificate_allocate_credentials(&raw);
    if (result < 0) {
        Fail(result);
        return false;
    }
    certificateCredentials_.reset(raw);
    // A machine without a trust store still checks against the CA file; without either every
    // certificate comes out with an unknown issuer for the caller to judge.
    gnutls_certificate_set_x509_system_trust(raw);
    if (!settings.caFile.empty()) {
        result = gnutls_certificate_set_x509_trust_file(raw, settings.caFile.c_str(),
                                                        GNUTLS_X509_FMT_PEM);
        if (result < 0) {
            // A negative GnuTLS code becomes TlsErrorBase plus its magnitude, without Fail's
            // clamping, and the reason names the file.
            FailWith(TlsErrorBase - result,
                     "Cannot read the CA file " + settings.caFile + ": " + Reason(result));
            return false;
        }
        // The call gives the number of certificates loaded, so 0 means a readable file with none
        // in it.
        if (result == 0) {
            FailWith(TlsErrorBase - GNUTLS_E_NO_CERTIFICATE_FOUND,
                     "The CA file " + settings.caFile + " holds no certificate");
            return false;
        }
    }
    result = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, raw);
    if (result < 0)
        Fail(result);
    return result >= 0;
}

void TlsChannel::Fail(int gnutlsCode) {
    // Once Pull refused an oversized handshake, whatever error GnuTLS reports for it is replaced
    // by the size error.
    if (handshakeOversized_)
        gnutlsCode = GNUTLS_E_HANDSHAKE_TOO_LARGE;
    const bool transportFailed =
        gnutlsCode == GNUTLS_E_PUSH_ERROR || gnutlsCode == GNUTLS_E_PULL_ERROR;
    // A push or pull error only says the transport failed; the socket's own code, kept by Push or
    // Pull, replaces it when one was recorded.
    if (transportFailed && transportError_ != 0) {
        FailWith(transportError_, SocketErrorDesc(transportError_));
        return;
    }
    // GnuTLS codes are negative: -50 becomes TlsErrorBase + 50, and magnitudes past the span are
    // clamped to its last value.
    FailWith(TlsErrorBase + std::min(-gnutlsCode, TlsErrorSpan - 1), Reason(gnutlsCode));
}

void TlsChannel::FailWith(int code, std::string reason) {
    // Only the first failure is kept; later calls leave code and reason alone.
    if (failure_.code != 0)
        return;
    failure_.code = code;
    failure_.reason = std::move(reason);
}

TlsStep TlsChannel::Handshake() {
    if (Failed())
        return TlsStep::Failed;
    int result;
    // Non-fatal results such as warning alerts are retried at once; only AGAIN, success and fatal
    // errors leave the loop.
    do {
        result = gnutls_handshake(session_.get());
    } while (result < 0 && result != GNUTLS_E_AGAIN && !gnutls_error_is_fatal(result));
    if (result == GNUTLS_E_AGAIN)
        return TlsStep::Again;
    if (result < 0) {
        Fail(result);
        return TlsStep::Failed;
    }
    // From here Pull neither counts nor limits the bytes it reads.
    handshakeDone_ = true;
    return TlsStep::Done;
}

TlsSessionInfo TlsChannel::Settled() const {
    gnutls_session_t session = session_.get();
    TlsSessionInfo info;
    // A name getter may give null for an unknown value; that field stays empty.
    if (const char* version = gnutls_protocol_get_name(gnutls_protocol_get_version(session)))
        info.version = version;
    if (const char* cipher = gnutls_cipher_get_name(gnutls_cipher_get(session)))
        info.cipher = cipher;
    info.anonymous = gnutls_auth_get_type(session) == GNUTLS_CRD_ANON;
    // Anonymous sessions have no certificate to describe, so certificate keeps its default.
    if (gnutls_certificate_type_get(session) == GNUTLS_CRT_X509 && !info.anonymous)
        info.certificate = DescribePeerCertificate(session, serverName_);
    return info;
}

TlsRead TlsChannel::Decrypt(void* buffer, int size) {
    if (Failed())
        return {TlsRead::Failed};
    for (;;) {
        const ssize_t result =
            gnutls_record_recv(session_.get(), buffer, static_cast<std::size_t>(size));
        if (result > 0)
            return {TlsRead::Data, static_cast<int>(result)};
        // 0 is the peer's orderly close of the TLS session.
        if (result == 0)
            return {TlsRead::End};
        if (result == GNUTLS_E_AGAIN)
            return {TlsRead::Again};
        // A renegotiation request is declined by not answering; warnings pass.
        if (result == GNUTLS_E_REHANDSHAKE || !gnutls_error_is_fatal(static_cast<int>(result)))
            continue;
        Fail(static_cast<int>(result));
        return {TlsRead::Failed};
    }
}

TlsRead::Kind TlsChannel::Fill() {
    // Plaintext from the previous record is still unread; nothing more is decrypted until it is
    // used up.
    if (Held() > 0)
        return TlsRead::Data;
    // Allocated on first use only, one record's plaintext, so a record always fits whole.
    if (held_.empty())
        held_.resize(RecordPlaintext);
    const TlsRead read = Decrypt(held_.data(), static_cast<int>(held_.size()));
    heldBegin_ = 0;
    // Any result other than Data leaves begin and end both 0, so nothing counts as held.
    heldEnd_ = read.kind == TlsRead::Data ? static_cast<std::size_t>(read.count) : 0;
    return read.kind;
}

TlsRead TlsChannel::Read(void* buffer, int size, bool peek) {
    // A zero or negative size reads nothing and reports 0 bytes of data, not an end.
    if (size <= 0)
        return {TlsRead::Data, 0};
    // A read that takes a whole record needs no copy.
    if (Held() == 0 && !peek && static_cast<std::size_t>(size) >= RecordPlaintext) {
        // A buffer of at least one record's plaintext takes any record, so GnuTLS writes into it
        // directly; a peek cannot go this way, since the bytes would be consumed.
        const TlsRead read = Decrypt(buffer, size);
        if (read.kind == TlsRead::Data)
            delivered_ += static_cast<std::uint64_t>(read.count);
        return read;
    }
    if (const TlsRead::Kind filled = Fill(); filled != TlsRead::Data)
        return {filled};
    // Example: 5000 bytes held and a 1024-byte request give 1024, leaving 3976 for the next call.
    const std::size_t count = std::min(static_cast<std::size_t>(size), heldEnd_ - heldBegin_);
    std::memcpy(buffer, held_.data() + heldBegin_, count);
    // A peek copies without moving heldBegin_, so the next read sees the same bytes; delivered_
    // counts only consumed bytes.
    if (!peek) {
        heldBegin_ += count;
        delivered_ += count;
    }
    return {TlsRead::Data, static_cast<int>(count)};
}

int TlsChannel::Write(const void* data, int len) {
    if (Failed())
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    int taken = 0;
    // After GNUTLS_E_AGAIN, GnuTLS is called again with no data to flush the record it already
    // built.
    if (inFlight_ > 0) {
        // The record GnuTLS holds is the start of data: the caller keeps what it gave until
        // it is told the bytes are taken.
        const ssize_t result = gnutls_record_send(session_.get(), nullptr, 0);
        if (result == GNUTLS_E_AGAIN)
            return 0;
        if (result < 0) {
            Fail(static_cast<int>(result));
            return -1;
        }
        // The flushed record held the first inFlight_ bytes of this call's data, so they count as
        // taken and sending goes on after them.
        taken = inFlight_;
        inFlight_ = 0;
    }
    while (taken < len) {
        // At most one record's plaintext per send: a 40000-byte write goes as 16384, 16384 and
        // 7232.
        const int chunk = std::min(len - taken, static_cast<int>(RecordPlaintext));
        const ssize_t result =
            gnutls_record_send(session_.get(), bytes + taken, static_cast<std::size_t>(chunk));
        if (result == GNUTLS_E_AGAIN) {
            // This chunk sits in GnuTLS's pending record but is not reported as taken; the next
            // Write flushes it first.
            inFlight_ = chunk;
            break;
        }
        if (result < 0) {
            Fail(static_cast<int>(result));
            return -1;
        }
        taken += static_cast<int>(result);
    }
    // May be less than len, even 0, when the transport blocks; the caller offers the rest again.
    return taken;
}

void TlsChannel::Bye() {
    // No close alert after a failure or while a record is still pending; GNUTLS_SHUT_WR sends the
    // alert without waiting for the peer's.
    if (!Failed() && inFlight_ == 0)
        gnutls_bye(session_.get(), GNUTLS_SHUT_WR);
}

ssize_t TlsChannel::Push(gnutls_transport_ptr_t self, const void* data, std::size_t size) {
    auto& channel = *static_cast<TlsChannel*>(self);
    int error = 0;
    const int sent = channel.transport_.push(data, ClampedCount(size), error);
    // A count of 0 or more, even a short one, passes straight back to GnuTLS.
    if (sent >= 0)
        return sent;
    // Would-block becomes EAGAIN so GnuTLS returns GNUTLS_E_AGAIN; any other error is kept for
    // Fail, and EPIPE makes GnuTLS report GNUTLS_E_PUSH_ERROR.
    if (error == WSAEWOULDBLOCK) {
        gnutls_transport_set_errno(channel.session_.get(), EAGAIN);
    } else {
        channel.transportError_ = error;
        gnutls_transport_set_errno(channel.session_.get(), EPIPE);
    }
    return -1;
}

ssize_t TlsChannel::Pull(gnutls_transport_ptr_t self, void* buffer, std::size_t size) {
    auto& channel = *static_cast<TlsChannel*>(self);
    // The flag makes Fail report the handshake as too large rather than a pull error.
    if (!channel.handshakeDone_ && channel.handshakeRead_ >= HandshakeReadLimit) {
        channel.handshakeOversized_ = true;
        gnutls_transport_set_errno(channel.session_.get(), EMSGSIZE);
        return -1;
    }
    int error = 0;
    const int received = channel.transport_.pull(buffer, ClampedCount(size), error);
    // Counted after the read, so the last read may pass the limit by up to one read's size; the
    // next pull is refused.
    if (received > 0 && !channel.handshakeDone_)
        channel.handshakeRead_ += static_cast<std::size_t>(received);
    // 0 is the peer closing the connection, which GnuTLS sees as end of stream.
    if (received >= 0)
        return received;
    if (error == WSAEWOULDBLOCK) {
        gnutls_transport_set_errno(channel.session_.get(), EAGAIN);
    } else {
        channel.transportError_ = error;
        // ECONNRESET makes GnuTLS report GNUTLS_E_PULL_ERROR, which Fail replaces with the kept
        // code.
        gnutls_transport_set_errno(channel.session_.get(), ECONNRESET);
    }
    return -1;
}

// Asked only before a read: the read itself answers whether anything came.
int TlsChannel::PullTimeout(gnutls_transport_ptr_t, unsigned) {
    // 1 says data may be ready, so GnuTLS goes on to Pull, which answers EAGAIN when nothing came.
    return 1;
}

} // namespace corvex::net::tls
