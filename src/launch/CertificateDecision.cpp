/*
 * Decides what to do with a server's TLS certificate and words its problems for the user.
 * DecideCertificate works in order: a certificate without problems is accepted, and one without a
 * usable fingerprint is refused. One matching the fingerprint accepted for this connection is
 * accepted; otherwise the store's verdict for host and port decides, asking the user only when the
 * context allows it.
 */
#include "launch/CertificateDecision.h"

#include "launch/CertificateFingerprint.h"

#include <array>
#include <utility>

namespace corvex::launch {

CertificateDecision DecideCertificate(const CertificateStore& store,
                                      const CertificateContext& context,
                                      const net::TlsPeerCertificate& certificate) {
    const std::optional<std::string> fingerprint =
        NormalizeFingerprint(certificate.sha256Fingerprint);
    // This accepts before the fingerprint is looked at, so a verified certificate needs no
    // fingerprint.
    if (certificate.problems == 0)
        return {CertificateAction::Accept, {}};
    // What has no fingerprint can be neither recognised nor trusted.
    if (!fingerprint)
        return {CertificateAction::Refuse, {}};
    // Both sides are normalised. An accepted fingerprint that does not normalise never equals the
    // engaged fingerprint.
    if (NormalizeFingerprint(context.acceptedFingerprint) == fingerprint)
        return {CertificateAction::Accept, {}};
    // The store gets the fingerprint as received, not its normalised form.
    TrustLookup stored = store.Lookup(context.host, context.port, certificate.sha256Fingerprint);
    switch (stored.trust) {
    case StoredTrust::Matches:
        return {CertificateAction::Accept, {}};
    case StoredTrust::Changed:
        // The previously trusted fingerprint is returned with the action, ready to be shown beside
        // the new one.
        return {context.mayAsk ? CertificateAction::AskReplace : CertificateAction::Refuse,
                std::move(stored.storedFingerprint)};
    case StoredTrust::Unknown:
        break;
    }
    return {context.mayAsk ? CertificateAction::AskTrust : CertificateAction::Refuse, {}};
}

std::vector<std::string> CertificateProblemTexts(const net::TlsPeerCertificate& certificate,
                                                 std::string_view host) {
    // Texts come out in this table's order, whatever the bit order. Problem bits not listed here
    // add no text.
    const std::array<std::pair<net::TlsCertificateProblem, std::string>, 6> words = {{
        {net::certUnknownIssuer, "it is not signed by an authority this computer trusts"},
        {net::certNameMismatch, "it is not issued for " + std::string(host)},
        {net::certExpired, "it has expired"},
        {net::certNotYetValid, "it is not valid yet"},
        {net::certRevoked, "it has been revoked"},
        {net::certInvalid, "it is damaged or uses an insecure algorithm"},
    }};
    std::vector<std::string> texts;
    for (const auto& [problem, text] : words) {
        if ((certificate.problems & problem) != 0)
            texts.push_back(text);
    }
    return texts;
}

std::string UnverifiedCertificateText(const net::TlsPeerCertificate& certificate,
                                      std::string_view host, int port) {
    std::string text = "The certificate of " + std::string(host) + " port " + std::to_string(port) +
                       " cannot be verified";
    const char* separator = ": ";
    // E.g. expired and revoked give "...cannot be verified: it has expired; it has been revoked.";
    // no problems give just "...cannot be verified.".
    for (const std::string& problem : CertificateProblemTexts(certificate, host)) {
        text += separator + problem;
        separator = "; ";
    }
    return text + ".";
}

std::string ChangedCertificateText(std::string_view host, int port,
                                   std::string_view storedFingerprint,
                                   std::string_view fingerprint) {
    // Three lines: the warning, then the stored and the current fingerprints, each after
    // "SHA-256".
    return "The certificate of " + std::string(host) + " port " + std::to_string(port) +
           " is not the one trusted before.\nTrusted before: SHA-256 " +
           std::string(storedFingerprint) + "\nShown now: SHA-256 " + std::string(fingerprint);
}

} // namespace corvex::launch
