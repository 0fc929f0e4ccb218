#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::net {

// Received bytes after terminal-style editing: the buffer keeps its first `keep` held bytes
// and continues with `tail`.
struct EditedLine {
    std::size_t keep = 0;
    std::string tail;
    // What goes back to the peer when echo is on, each piece in a send of its own.
    std::vector<std::string> echoes;
};

// Applies backspace and tab to bytes received after the held ones. Both work within the
// current line, the bytes after the last lineEnd (held bytes of earlier reads included),
// and never reach before position floor. A backspace (8) takes back the byte before it; a
// tab (9) becomes spaces up to the next column that is a multiple of 8. With echo, every
// other byte is echoed alone, a backspace that takes a byte back as 8, 32, 8, and a tab as
// one space per column.
EditedLine EditLine(std::string_view held, std::string_view received, std::size_t floor,
                    std::string_view lineEnd, bool echo);

} // namespace corvex::net
