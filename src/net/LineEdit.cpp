/*
 * Applies received bytes to a held line as a terminal would. A backspace steps back but not below
 * floor, and later characters overwrite. A tab pads with spaces to a multiple of 8, and echo
 * collects what to send back.
 */
#include "net/LineEdit.h"

#include <algorithm>

namespace corvex::net {

namespace {
constexpr char Backspace = 8;
constexpr char Tab = 9;
constexpr std::size_t TabWidth = 8;
} // namespace

EditedInput EditReceived(std::string_view held, std::string_view received, std::size_t floor,
                         bool echo) {
    std::string work(held);
    std::size_t position = work.size();
    std::size_t lowest = position;
    std::vector<std::string> echoes;
    const auto put = [&](char c) {
        if (position < work.size())
            work[position] = c;
        else
            work.push_back(c);
        ++position;
        if (echo)
            echoes.emplace_back(1, c);
    };
    for (const char c : received) {
        if (c == Backspace) {
            if (position > floor) {
                if (echo)
                    echoes.emplace_back("\b \b");
                --position;
                lowest = std::min(lowest, position);
            }
        } else if (c == Tab) {
            do {
                put(' ');
            } while (position % TabWidth != 0);
        } else {
            put(c);
        }
    }
    // Held "abc" with received "\b\bX": position goes from 3 to 1, X overwrites, giving {1, "X"}.
    // The "c" past position is left out.
    return {lowest, work.substr(lowest, position - lowest), std::move(echoes)};
}

} // namespace corvex::net
