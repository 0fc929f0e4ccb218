#pragma once

#include <string>

namespace corvex::viewer {

// What is wrong with a server's certificate (net::TlsCertificateProblem bits), in words:
// "unknown issuer, expired".
std::string CertificateProblemsText(unsigned problems);

} // namespace corvex::viewer
