#pragma once

#include <string>
#include <string_view>

namespace corvex::viewer {

// Text a server chose (its version line, the desktop name), made safe to print on a terminal
// or show in a window: every control character becomes a visible escape, so that no byte of
// it can move a cursor, retitle a window or clear a screen. C0 controls and DEL become \xNN;
// so do the C1 controls, as the bytes 0x80-0x9F of Latin-1 text or as the code points
// U+0080-U+009F of valid UTF-8 text (shown as \u0080 to \u009F). Everything else, UTF-8
// characters and Latin-1 letters alike, stays as it is.
std::string PrintableText(std::string_view text);

} // namespace corvex::viewer
