/*
 * Builds the probe's certificate callback. Each call looks the server up in the default
 * certificate store and lets DecideCertificate judge it with the fingerprint from the command
 * line. Any refusal is reported as text.
 */
#include "ProbeCertificate.h"

#include "launch/CertificateDecision.h"

#include <utility>

namespace corvex::probe {
namespace {

constexpr char Remedy[] = "To accept it, give its fingerprint with --x509-fingerprint.";

std::string Refusal(const launch::CertificateDecision& decision,
                    const viewer::TCorvexVNCViewer& control,
                    const net::TlsPeerCertificate& certificate) {
    // If the store has a fingerprint for this server, the refusal uses the changed-certificate
    // text with both fingerprints. Otherwise it uses the unverified text plus the presented
    // fingerprint.
    if (!decision.storedFingerprint.empty()) {
        return launch::ChangedCertificateText(control.Server(), control.Port(),
                                              decision.storedFingerprint,
                                              certificate.sha256Fingerprint) +
               "\n" + Remedy;
    }
    return launch::UnverifiedCertificateText(certificate, control.Server(), control.Port()) +
           "\nSHA-256 fingerprint: " + certificate.sha256Fingerprint + "\n" + Remedy;
}

} // namespace

viewer::TCorvexVNCViewer::TCertificateEvent
CertificateCheck(std::string acceptedFingerprint, std::function<void(std::string)> refused) {
    return [accepted = std::move(acceptedFingerprint), refused = std::move(refused)](
               viewer::TCorvexVNCViewer& sender, const net::TlsPeerCertificate& certificate,
               bool& accept) {
        // The store is read afresh on every certificate event.
        const launch::CertificateStore store(launch::CertificateStore::DefaultFile());
        const launch::CertificateDecision decision = launch::DecideCertificate(
            store, {sender.Server(), sender.Port(), accepted, false}, certificate);
        // Any action other than Accept refuses, and refused is called only then.
        accept = decision.action == launch::CertificateAction::Accept;
        if (!accept)
            refused(Refusal(decision, sender, certificate));
    };
}

} // namespace corvex::probe
