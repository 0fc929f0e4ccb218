#pragma once

#include "viewer/CorvexVNCViewer.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvex::launch {

// The encoding a name on the command line stands for ("hextile", "raw", ...).
std::optional<viewer::TVNCCodec> CodecFromName(std::string_view name);

// Every name, separated by '|', for usage texts.
std::string CodecNameList();

} // namespace corvex::launch
