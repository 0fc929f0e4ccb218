/*
 * Maps an encoding name to its RFB number by exact, case-sensitive match against five names, and
 * gives -1 for any other name.
 */
#include "stream/Stream.h"

#include <array>
#include <utility>

namespace corvex::bench {

int EncodingNumber(const std::string& encoding) {
    static const std::array<std::pair<const char*, int>, 5> numbers{
        {{"raw", 0}, {"copyrect", 1}, {"rre", 2}, {"corre", 4}, {"hextile", 5}}};
    for (const auto& [name, number] : numbers) {
        if (encoding == name)
            return number;
    }
    return -1;
}

} // namespace corvex::bench
