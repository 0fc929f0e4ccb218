/*
 * Maps encoding names to RFB numbers and back through one fixed table of seven entries, searched
 * in order.
 */
#include "streams/Stream.h"

#include <array>
#include <utility>

namespace corvex::support {

namespace {

constexpr std::array<std::pair<const char*, int>, 7> Numbers{{{"raw", 0},
                                                              {"copyrect", 1},
                                                              {"rre", 2},
                                                              {"corre", 4},
                                                              {"hextile", 5},
                                                              {"tight", 7},
                                                              {"zrle", 16}}};

} // namespace

int EncodingNumber(const std::string& encoding) {
    for (const auto& [name, number] : Numbers) {
        if (encoding == name)
            return number;
    }
    // The comparison is exact, so case matters.
    return -1;
}

std::string EncodingName(int number) {
    for (const auto& [name, known] : Numbers) {
        if (number == known)
            return name;
    }
    // Numbers outside the table still get a distinct name, so tallies can key them: 6 gives
    // "encoding-6".
    return "encoding-" + std::to_string(number);
}

} // namespace corvex::support
