#pragma once

#include "viewer/CorvexVNCViewer.h"

#include <functional>
#include <string>

namespace corvex::probe {

// The probe's answer to a certificate that could not be verified: it never asks, and accepts
// only the certificate with the fingerprint given (in any spelling) or one trusted always in
// the store. A refusal goes to refused, in words that name the problems and fingerprints.
viewer::TCorvexVNCViewer::TCertificateEvent
CertificateCheck(std::string acceptedFingerprint, std::function<void(std::string)> refused);

} // namespace corvex::probe
