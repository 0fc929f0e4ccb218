#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::launch {

// A word of the command line and the value it stands for.
template <class Value> struct NamedValue {
    std::string_view name;
    Value value;
};

// The value a name stands for in a table of names.
template <class Value, std::size_t Count>
std::optional<Value> ValueNamed(const std::array<NamedValue<Value>, Count>& table,
                                std::string_view name) {
    const auto* found =
        std::find_if(table.begin(), table.end(),
                     [name](const NamedValue<Value>& entry) { return entry.name == name; });
    if (found == table.end())
        return std::nullopt;
    return found->value;
}

// The name of a value in a table of names; empty for a value the table does not hold.
template <class Value, std::size_t Count>
std::string_view NameOf(const std::array<NamedValue<Value>, Count>& table, Value value) {
    const auto* found =
        std::find_if(table.begin(), table.end(),
                     [value](const NamedValue<Value>& entry) { return entry.value == value; });
    return found == table.end() ? std::string_view() : found->name;
}

// Every name of a table, in its order, separated by '|', for usage texts.
template <class Value, std::size_t Count>
std::string NameList(const std::array<NamedValue<Value>, Count>& table) {
    std::string list;
    for (const NamedValue<Value>& entry : table) {
        if (!list.empty())
            list += '|';
        list += entry.name;
    }
    return list;
}

} // namespace corvex::launch
