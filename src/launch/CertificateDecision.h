#pragma once

#include "launch/CertificateStore.h"
#include "net/tls/TlsUSocket.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvex::launch {

// What becomes of a server's certificate.
enum class CertificateAction {
    Accept,     // verified, trusted always, or the very one the user accepted
    AskTrust,   // unknown here: the user is asked whether to trust it
    AskReplace, // another one is trusted always for this server: the user is asked whether
                // this one replaces it
    Refuse,     // not trusted, and nobody may be asked
};

struct CertificateDecision {
    CertificateAction action = CertificateAction::Refuse;
    std::string storedFingerprint; // for AskReplace, and for Refuse of a changed certificate
};

// Where the question comes from and what it may do.
struct CertificateContext {
    std::string host; // as the user typed it
    int port = 0;
    // A fingerprint the user accepted beforehand for this server (given on the command line,
    // or "this time only"), in any spelling NormalizeFingerprint reads; may be empty.
    std::string acceptedFingerprint;
    bool mayAsk = false;
};

// Decides on the certificate of context's server from its problems, the store and what the
// user accepted beforehand.
CertificateDecision DecideCertificate(const CertificateStore& store,
                                      const CertificateContext& context,
                                      const net::TlsPeerCertificate& certificate);

// The certificate's problems in words, each starting "it ": "it has expired".
std::vector<std::string> CertificateProblemTexts(const net::TlsPeerCertificate& certificate,
                                                 std::string_view host);

// "The certificate of HOST port PORT cannot be verified: it ...; it ...."
std::string UnverifiedCertificateText(const net::TlsPeerCertificate& certificate,
                                      std::string_view host, int port);

// The refusal of a certificate other than the one trusted always, with both fingerprints.
std::string ChangedCertificateText(std::string_view host, int port,
                                   std::string_view storedFingerprint,
                                   std::string_view fingerprint);

} // namespace corvex::launch
