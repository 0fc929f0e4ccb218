#pragma once

#include "net/tls/TlsUSocket.h"

#include <gnutls/gnutls.h>
#include <string>

namespace corvex::net::tls {

// The server's own certificate of a session whose handshake is done, checked against the
// session's trust anchors and serverName (no name check when empty).
TlsPeerCertificate DescribePeerCertificate(gnutls_session_t session, const std::string& serverName);

// The problem bits that a GnuTLS verification status stands for.
unsigned ProblemsOfStatus(unsigned status);

} // namespace corvex::net::tls
