/*
 * Picks the protocol version to answer a server with, and gives each version's number as text.
 */
#include "viewer/RfbVersion.h"

namespace corvex::viewer {

namespace {

// The three digits at offset in "RFB xxx.yyy\n".
int Number(std::string_view serverVersion, std::size_t offset) {
    int value = 0;
    // Digits are taken as they stand: in "RFB 003.008\n", offset 4 gives 3 and offset 8 gives 8.
    for (const char digit : serverVersion.substr(offset, 3))
        value = value * 10 + (digit - '0');
    return value;
}

} // namespace

RfbVersion AnswerTo(std::string_view serverVersion) {
    const int major = Number(serverVersion, 4);
    const int minor = Number(serverVersion, 8);
    // A server at 004.000 gets 3.8, and one at 003.005 falls through to 3.3.
    if (major > 3 || (major == 3 && minor == 8))
        return RfbVersion::V3_8;
    if (major == 3 && minor == 7)
        return RfbVersion::V3_7;
    return RfbVersion::V3_3;
}

std::string_view VersionNumber(RfbVersion version) {
    switch (version) {
    case RfbVersion::V3_7:
        return "3.7";
    case RfbVersion::V3_8:
        return "3.8";
    case RfbVersion::V3_3:
        break;
    }
    return "3.3";
}

} // namespace corvex::viewer
