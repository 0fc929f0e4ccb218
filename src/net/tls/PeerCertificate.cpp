/*
 * Turns a finished session's peer certificate into a TlsPeerCertificate: subject and issuer names,
 * validity dates, a SHA-256 fingerprint and problem bits. DescribePeerCertificate imports the
 * first certificate of the chain the peer sent and fills the text fields through small helpers
 * that give an empty text on a GnuTLS failure. The problems come from GnuTLS's own peer
 * verification, translated into the socket's bits by ProblemsOfStatus.
 */
#include "net/tls/PeerCertificate.h"

#include "net/tls/GnutlsHandles.h"

#include <array>
#include <ctime>

namespace corvex::net::tls {

namespace {

std::string DistinguishedName(gnutls_x509_crt_t certificate, bool issuer) {
    // GnutlsText frees what the dn3 call allocates, on every return path.
    GnutlsText text;
    const int result = issuer ? gnutls_x509_crt_get_issuer_dn3(certificate, &text.datum, 0)
                              : gnutls_x509_crt_get_dn3(certificate, &text.datum, 0);
    // A failed call or a missing result gives an empty name rather than an error.
    if (result < 0 || text.datum.data == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(text.datum.data), text.datum.size);
}

std::string UtcTime(std::time_t when) {
    // A time of -1 cannot be shown and gives an empty text.
    if (when == static_cast<std::time_t>(-1))
        return {};
    std::tm parts{};
    if (gmtime_r(&when, &parts) == nullptr)
        return {};
    std::array<char, 32> text{};
    // The 23-character result fits the 32 bytes; if it did not, strftime gives 0 and the text is
    // empty.
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S UTC", &parts);
    return std::string(text.data(), length);
}

std::string Sha256Fingerprint(const gnutls_datum_t& der) {
    std::array<unsigned char, 32> digest{};
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, der.data, der.size, digest.data()) < 0)
        return {};
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    // 32 bytes as two hex digits each with 31 colons between them: 95 characters, within the 96
    // reserved.
    text.reserve(digest.size() * 3);
    for (const unsigned char byte : digest) {
        if (!text.empty())
            text += ':';
        text += Hex[byte >> 4];
        text += Hex[byte & 0x0F];
    }
    return text;
}

unsigned VerifiedProblems(gnutls_session_t session, const std::string& serverName) {
    unsigned status = 0;
    // A null name leaves out the host name check.
    const int result = gnutls_certificate_verify_peers3(
        session, serverName.empty() ? nullptr : serverName.c_str(), &status);
    // If verification itself cannot run, the certificate counts as invalid.
    if (result < 0)
        return certInvalid;
    return ProblemsOfStatus(status);
}

} // namespace

unsigned ProblemsOfStatus(unsigned status) {
    struct Mapping {
        unsigned status;
        unsigned problem;
    };
    static constexpr Mapping Mappings[] = {
        {GNUTLS_CERT_SIGNER_NOT_FOUND, certUnknownIssuer},
        {GNUTLS_CERT_UNEXPECTED_OWNER, certNameMismatch},
        {GNUTLS_CERT_EXPIRED, certExpired},
        {GNUTLS_CERT_NOT_ACTIVATED, certNotYetValid},
        {GNUTLS_CERT_REVOKED, certRevoked},
    };
    // Example: SIGNER_NOT_FOUND with INVALID gives certUnknownIssuer alone; INVALID with no other
    // bit gives certInvalid.
    unsigned problems = 0;
    // Collects every status bit that has a mapping, plus GNUTLS_CERT_INVALID, which only marks a
    // rejection and needs none of its own.
    unsigned named = GNUTLS_CERT_INVALID;
    for (const Mapping& mapping : Mappings) {
        named |= mapping.status;
        if ((status & mapping.status) != 0)
            problems |= mapping.problem;
    }
    // Any other flaw, or a rejection GnuTLS gives no reason for, is a flaw of its own.
    if ((status & ~named) != 0 || ((status & GNUTLS_CERT_INVALID) != 0 && problems == 0))
        problems |= certInvalid;
    return problems;
}

TlsPeerCertificate DescribePeerCertificate(gnutls_session_t session,
                                           const std::string& serverName) {
    TlsPeerCertificate described;
    unsigned count = 0;
    const gnutls_datum_t* chain = gnutls_certificate_get_peers(session, &count);
    gnutls_x509_crt_t raw = nullptr;
    // No chain, an empty one, or a certificate object that cannot be made leaves every text empty.
    if (chain == nullptr || count == 0 || gnutls_x509_crt_init(&raw) < 0) {
        described.problems = certInvalid;
        return described;
    }
    // Takes ownership so raw is freed on both later returns; raw itself stays in use as the plain
    // handle.
    const CertificateHandle certificate(raw);
    if (gnutls_x509_crt_import(raw, &chain[0], GNUTLS_X509_FMT_DER) < 0) {
        described.problems = certInvalid;
        // An entry that does not parse still gets a fingerprint of its raw bytes.
        described.sha256Fingerprint = Sha256Fingerprint(chain[0]);
        return described;
    }
    described.subject = DistinguishedName(raw, false);
    described.issuer = DistinguishedName(raw, true);
    described.notBefore = UtcTime(gnutls_x509_crt_get_activation_time(raw));
    described.notAfter = UtcTime(gnutls_x509_crt_get_expiration_time(raw));
    described.sha256Fingerprint = Sha256Fingerprint(chain[0]);
    // The fields above describe only the first certificate, while verification covers the chain
    // against the trust anchors.
    described.problems = VerifiedProblems(session, serverName);
    return described;
}

} // namespace corvex::net::tls
