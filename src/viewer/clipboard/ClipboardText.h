#pragma once

#include <string>
#include <string_view>

namespace corvex::viewer {

// The host's clipboard text is UTF-8; the plain cut-text messages carry Latin-1.

// Every Latin-1 byte as its UTF-8 character.
std::string Latin1ToUtf8(std::string_view latin1);

// Marks each character that Latin-1 cannot hold, so the loss shows on the other side.
constexpr char NotInLatin1 = '?';

// Characters up to U+00FF as their Latin-1 byte; every other character, and every byte that
// does not start or continue a valid UTF-8 sequence, as one NotInLatin1.
std::string Utf8ToLatin1(std::string_view utf8);

// Lines as the extended clipboard carries them: every line feed not already after a carriage
// return gets one, so each line ends in CR LF.
std::string WithCrLfLineEnds(std::string_view text);

// Lines as the local clipboard keeps them: every CR LF becomes LF alone.
std::string WithLfLineEnds(std::string_view text);

} // namespace corvex::viewer
