#pragma once

#include "viewer/ReceiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvex::viewer {

// The reason a server gives for refusing: a 32-bit length, then that many bytes of text.
// Longer reasons than this are refused before anything is set aside for them.
inline constexpr std::uint32_t MaxReasonLength = 64 * 1024;

struct ServerReason {
    enum Outcome : std::uint8_t { Incomplete, TooLong, Complete };
    Outcome outcome = Incomplete;
    std::uint32_t length = 0;
    std::string text; // as sent, when complete
    // Bytes from the start of the unread bytes to the end of the reason, when complete.
    std::size_t end = 0;
};

// Looks at a reason starting `offset` bytes into the unread bytes, taking nothing.
ServerReason PeekReason(const ReceiveBuffer& buffer, std::size_t offset);

// The status lines that report a reason.
std::string ReasonStatus(const std::string& text);
// The reason a status line made by ReasonStatus reports (as shown, controls escaped); nothing
// for any other line.
std::optional<std::string> ReasonInStatus(const std::string& status);
std::string ReasonTooLongStatus(std::uint32_t length);

} // namespace corvex::viewer
