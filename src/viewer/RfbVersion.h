#pragma once

#include <cstdint>
#include <string_view>

namespace corvex::viewer {

// The protocol versions the control speaks. 3.3 has the server choose the security type;
// 3.7 and 3.8 have it offer a list for the client to choose from, and 3.8 reports the
// outcome of every security type, with a reason when it failed.
enum class RfbVersion : std::uint8_t { V3_3, V3_7, V3_8 };

// The version to answer a server's 12-byte version line with (one already known to have the
// form "RFB xxx.yyy\n"): 3.8 to 3.8 and to any later major version, 3.7 to 3.7, and 3.3 to
// everything else, odd minor versions such as 3.5 or 3.889 included, since those servers
// follow the 3.3 handshake.
RfbVersion AnswerTo(std::string_view serverVersion);

// "3.3", "3.7" or "3.8".
std::string_view VersionNumber(RfbVersion version);

} // namespace corvex::viewer
