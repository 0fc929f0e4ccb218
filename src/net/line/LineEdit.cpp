/*
 * Copies the held bytes and writes the received ones at a cursor that backspace moves back,
 * overwriting what lies ahead. lowest records the earliest position an edit reached, so the caller
 * keeps the bytes before it and replaces the rest with the returned tail.
 */
#include "net/line/LineEdit.h"

#include <algorithm>

namespace corvex::net {

namespace {
constexpr char Backspace = 8;
constexpr char Tab = 9;
constexpr std::size_t TabWidth = 8;
} // namespace

EditedLine EditLine(std::string_view held, std::string_view received, std::size_t floor,
                    std::string_view lineEnd, bool echo) {
    std::string work(held);
    std::size_t position = work.size();
    std::size_t lowest = position;
    std::size_t lineStart = floor;
    // Example: held "ab\r\nc", lineEnd "\r\n", floor 0 gives lineStart 4, so backspace can remove
    // "c" but not the line break.
    if (const auto end = held.rfind(lineEnd); !lineEnd.empty() && end != std::string_view::npos)
        lineStart = std::max(lineStart, end + lineEnd.size());
    std::vector<std::string> echoes;

    const auto put = [&](char c) {
        if (position < work.size())
            work[position] = c;
        else
            work.push_back(c);
        ++position;
        if (echo)
            echoes.emplace_back(1, c);
        const std::size_t length = lineEnd.size();
        // Once the bytes just written complete lineEnd, a new line begins there, and later
        // backspaces and tab columns count from it.
        if (length > 0 && position - lineStart >= length &&
            std::string_view(work).substr(position - length, length) == lineEnd)
            lineStart = position;
    };
    for (const char c : received) {
        if (c == Backspace) {
            // A backspace at the line's start is ignored and echoes nothing.
            if (position > lineStart) {
                if (echo)
                    echoes.emplace_back("\b \b");
                --position;
                lowest = std::min(lowest, position);
            }
        } else if (c == Tab) {
            // Do-while writes at least one space: at column 3 five spaces reach column 8, and at
            // column 0 a full eight are written.
            do {
                put(' ');
            } while ((position - lineStart) % TabWidth != 0);
        } else {
            put(c);
        }
    }
    // Bytes taken back and not overwritten are left out. Example: held "abc", received "\b\bX"
    // ends at position 2 with lowest 1, giving keep 1 and tail "X".
    return {lowest, work.substr(lowest, position - lowest), std::move(echoes)};
}

} // namespace corvex::net
