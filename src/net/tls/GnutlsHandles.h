#pragma once

// Owners of the GnuTLS objects a client session needs, each freed by its own function.

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <memory>
#include <type_traits>

namespace corvex::net::tls {

template <class Handle, void (*Free)(Handle)> struct GnutlsDeleter {
    void operator()(Handle handle) const { Free(handle); }
};

template <class Handle, void (*Free)(Handle)>
using GnutlsOwner = std::unique_ptr<std::remove_pointer_t<Handle>, GnutlsDeleter<Handle, Free>>;

using SessionHandle = GnutlsOwner<gnutls_session_t, gnutls_deinit>;
using AnonCredentials =
    GnutlsOwner<gnutls_anon_client_credentials_t, gnutls_anon_free_client_credentials>;
using CertificateCredentials =
    GnutlsOwner<gnutls_certificate_credentials_t, gnutls_certificate_free_credentials>;
using CertificateHandle = GnutlsOwner<gnutls_x509_crt_t, gnutls_x509_crt_deinit>;

// Text GnuTLS allocated, freed with gnutls_free.
struct GnutlsText {
    gnutls_datum_t datum{};
    GnutlsText() = default;
    ~GnutlsText() { gnutls_free(datum.data); }
    GnutlsText(const GnutlsText&) = delete;
    GnutlsText& operator=(const GnutlsText&) = delete;
};

} // namespace corvex::net::tls
