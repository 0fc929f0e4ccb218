#pragma once

#include "viewer/CorvexVNCViewer.h"

#include <cstdint>
#include <vector>

namespace corvex::viewer {

// The rectangle encodings SetEncodings names for a codec, most preferred first: the one
// chosen, or for vncAuto Tight, then ZRLE, Hextile and the rest as fallbacks for servers
// without it.
std::vector<std::uint32_t> CodecEncodings(TVNCCodec codec);

// Whether the codec lets the server send Tight, whose JPEG quality is then announced too.
bool UsesTight(TVNCCodec codec);

} // namespace corvex::viewer
