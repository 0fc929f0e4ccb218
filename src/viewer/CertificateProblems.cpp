/*
 * Turns a set of certificate problem bits into their names, comma-separated, in the table's order;
 * bits the table lacks are ignored.
 */
#include "viewer/CertificateProblems.h"

#include "net/tls/TlsUSocket.h"

#include <array>
#include <utility>

namespace corvex::viewer {

std::string CertificateProblemsText(unsigned problems) {
    static constexpr std::array<std::pair<unsigned, const char*>, 6> Names{{
        {net::certUnknownIssuer, "unknown issuer"},
        {net::certNameMismatch, "issued for another name"},
        {net::certExpired, "expired"},
        {net::certNotYetValid, "not yet valid"},
        {net::certRevoked, "revoked"},
        {net::certInvalid, "invalid"},
    }};
    std::string text;
    for (const auto& [bit, name] : Names) {
        if ((problems & bit) == 0)
            continue;
        // No separator before the first name, and a value with no known bit gives an empty string.
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

} // namespace corvex::viewer
