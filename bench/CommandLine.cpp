/*
 * Parses benchmark options as name-value pairs from argv, hands each value to its handler, and
 * clamps counts to at least one.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corvex::bench {

void ParseOptions(int argc, char** argv, const char* arguments, const OptionHandlers& handlers) {
    for (int i = 1; i < argc; i += 2) {
        const auto handler = handlers.find(argv[i]);
        if (i + 1 >= argc || handler == handlers.end()) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], arguments);
            std::exit(2);
        }
        handler->second(argv[i + 1]);
    }
}

int AtLeastOne(const char* value) {
    // std::atoi yields 0 for text that is not a number, so "x" and "-3" both become 1.
    return std::max(1, std::atoi(value));
}

} // namespace corvex::bench
