#pragma once

#include <optional>
#include <string>
#include <utility>

namespace corvex::launch {

// A value read from text, or the one line that tells what is wrong with the text.
template <class T> struct ParseResult {
    std::optional<T> value;
    std::string error;

    static ParseResult Fail(std::string why) { return {std::nullopt, std::move(why)}; }
};

} // namespace corvex::launch
