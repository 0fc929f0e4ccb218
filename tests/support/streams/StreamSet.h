#pragma once

#include "streams/Stream.h"

#include <string>
#include <vector>

namespace corvex::support {

// The recorded streams found in streamsDir and the generated ones, those whose name contains
// `only` (all when it is empty).
std::vector<Stream> LoadStreams(const std::string& streamsDir, const std::string& only);

} // namespace corvex::support
