#pragma once

#include <functional>
#include <map>
#include <string>

namespace corvex::bench {

// What each "--name value" option of a benchmark does with its value.
using OptionHandlers = std::map<std::string, std::function<void(const char* value)>>;

// Hands every "--name value" pair to its handler. An unknown name or a name without a value
// prints "usage: PROGRAM ARGUMENTS" and ends the program with status 2.
void ParseOptions(int argc, char** argv, const char* arguments, const OptionHandlers& handlers);

// A count given on the command line; anything below 1 counts as 1.
int AtLeastOne(const char* value);

} // namespace corvex::bench
