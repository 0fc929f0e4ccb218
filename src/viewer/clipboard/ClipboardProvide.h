#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvex::viewer {

// The data of a provide message that carries text alone: one zlib stream holding the text's
// size and the text with its closing zero byte. The text is given as it goes out (UTF-8,
// lines ending in CR LF).
std::vector<std::uint8_t> ProvidedText(std::string_view text);

} // namespace corvex::viewer
