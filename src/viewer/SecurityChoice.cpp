#include "viewer/SecurityChoice.h"

#include <algorithm>

namespace corvex::viewer {

std::optional<std::uint8_t> ChooseSecurityType(std::span<const std::uint8_t> offered) {
    for (const std::uint8_t type : PreferredSecurityTypes) {
        if (std::ranges::find(offered, type) != offered.end())
            return type;
    }
    return std::nullopt;
}

std::string OfferedTypesText(std::span<const std::uint8_t> offered) {
    std::string text;
    for (const std::uint8_t type : offered) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(type);
    }
    return text;
}

} // namespace corvex::viewer
