#pragma once

#include <cstdint>

namespace corvex::viewer {

// The XT (set 1) scan code of a key given by its Linux input event code, in the one-number
// form of the extended key message: single-byte codes as they are, 0xE0-prefixed ones as
// their second byte with the top bit set (0xE0 0x4D, Right, is 0xCD). 0 for a code without
// a key position known here.
std::uint32_t XtScanCodeFromEvdev(std::uint32_t evdevCode);

} // namespace corvex::viewer
