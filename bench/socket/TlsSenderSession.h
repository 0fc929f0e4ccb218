#pragma once

#include <cstddef>
#include <gnutls/gnutls.h>
#include <string>

namespace corvex::bench {

// The server side of an anonymous TLS session on a connected, blocking socket: the
// handshake, then records of what it is given, then the goodbye.
class TlsSenderSession {
public:
    explicit TlsSenderSession(int fd);
    ~TlsSenderSession();
    TlsSenderSession(const TlsSenderSession&) = delete;
    TlsSenderSession& operator=(const TlsSenderSession&) = delete;

    // The handshake's error text; empty when it succeeded.
    std::string Handshake();
    bool SendAll(const void* data, std::size_t size);
    void Bye();

private:
    gnutls_session_t session_ = nullptr;
    gnutls_anon_server_credentials_t credentials_ = nullptr;
};

} // namespace corvex::bench
