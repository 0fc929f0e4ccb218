#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvex::viewer {

// Security types on the wire. In 3.3 the server names one (0 meaning failure); from 3.7 on
// it offers a list.
enum SecurityType : std::uint8_t { secConnectionFailed = 0, secNone = 1, secVncAuth = 2 };

// The types the control can follow, the most preferred first.
inline constexpr std::array<std::uint8_t, 2> PreferredSecurityTypes{secVncAuth, secNone};

// The most preferred type the server offers; nothing when it offers none the control
// supports. Types the control does not know are passed over.
std::optional<std::uint8_t> ChooseSecurityType(std::span<const std::uint8_t> offered);

// The offered types as decimal numbers, in the server's order: "5, 16, 19".
std::string OfferedTypesText(std::span<const std::uint8_t> offered);

} // namespace corvex::viewer
