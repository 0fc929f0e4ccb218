#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvex::launch {

// A SHA-256 fingerprint in its one spelling: 32 upper-case hex pairs joined by ':'. Read from
// 64 hex digits in any case, with a ':' between every pair or none at all; anything else is
// not one.
std::optional<std::string> NormalizeFingerprint(std::string_view text);

} // namespace corvex::launch
