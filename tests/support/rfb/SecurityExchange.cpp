/*
 * Builds the byte strings and expected event lines that scripted 3.7 and 3.8 negotiation tests
 * compare against. One version line serves both the server's offer and the reply expected from the
 * control.
 */
#include "rfb/SecurityExchange.h"

#include "rfb/ServerBytes.h"

#include <cstdint>

namespace corvex::viewer::test {

// For minor 7 this gives "RFB 003.007\n", twelve bytes.
std::string VersionLine(int minor) {
    return "RFB 003.00" + std::to_string(minor) + "\n";
}

Bytes OfferTypes(int minor, const Bytes& types) {
    Bytes out = support::ServerVersion(VersionLine(minor));
    // The count of security types goes out as a single byte ahead of the type bytes.
    PutU8(out, static_cast<unsigned>(types.size()));
    PutBytes(out, types);
    return out;
}

void PutReason(Bytes& out, const std::string& reason) {
    PutU32(out, static_cast<std::uint32_t>(reason.size()));
    PutText(out, reason);
}

Bytes ClientVersion(int minor) {
    Bytes out;
    PutText(out, VersionLine(minor));
    return out;
}

// The caller's events arrive by value and come back with the four log-on lines appended in this
// order.
std::vector<std::string> LoggedOn(std::vector<std::string> events) {
    for (const char* e : {"framesize:64x32", "status:HostName: desk", "hostname:desk", "connected"})
        events.emplace_back(e);
    return events;
}

} // namespace corvex::viewer::test
