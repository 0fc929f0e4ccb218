#pragma once

namespace corvex::launch {

// The program's version, as the build gives it ("0.1.0").
extern const char* const Version;

} // namespace corvex::launch
