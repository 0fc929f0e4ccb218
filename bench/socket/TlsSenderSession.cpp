/*
 * Wraps a GnuTLS server session with anonymous credentials over an already-connected socket. The
 * constructor sets up the session and credentials. Handshake must succeed before SendAll, and Bye
 * ends the sending direction. The destructor releases the session and then the credentials.
 */
#include "socket/TlsSenderSession.h"

namespace corvex::bench {

TlsSenderSession::TlsSenderSession(int fd) {
    gnutls_init(&session_, GNUTLS_SERVER);
    gnutls_anon_allocate_server_credentials(&credentials_);
    gnutls_anon_set_server_known_dh_params(credentials_, GNUTLS_SEC_PARAM_MEDIUM);
    gnutls_credentials_set(session_, GNUTLS_CRD_ANON, credentials_);
    // The NORMAL priorities plus anonymous ECDH and DH key exchange, which need no certificate.
    gnutls_priority_set_direct(session_, "NORMAL:+ANON-ECDH:+ANON-DH", nullptr);
    gnutls_transport_set_int(session_, fd);
}

TlsSenderSession::~TlsSenderSession() {
    gnutls_deinit(session_);
    gnutls_anon_free_server_credentials(credentials_);
}

std::string TlsSenderSession::Handshake() {
    int result;
    do {
        result = gnutls_handshake(session_);
    } while (result < 0 && !gnutls_error_is_fatal(result));
    // An empty string means success; otherwise it is GnuTLS's text for the error.
    return result < 0 ? gnutls_strerror(result) : "";
}

bool TlsSenderSession::SendAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Partial sends advance the data, and non-fatal negative results are retried, until every
        // byte is sent or a fatal error occurs.
        const ssize_t sent = gnutls_record_send(session_, bytes, size);
        if (sent < 0 && gnutls_error_is_fatal(static_cast<int>(sent)))
            return false;
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }
    return true;
}

void TlsSenderSession::Bye() {
    // GNUTLS_SHUT_WR sends the close notification without waiting for the peer's reply.
    gnutls_bye(session_, GNUTLS_SHUT_WR);
}

} // namespace corvex::bench
