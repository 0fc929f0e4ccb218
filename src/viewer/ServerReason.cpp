/*
 * Peeks at a server's length-prefixed refusal reason without consuming it, and builds and parses
 * the status lines that carry such a reason.
 */
#include "viewer/ServerReason.h"

#include "viewer/PrintableText.h"

#include <string_view>

namespace corvex::viewer {

namespace {

constexpr std::size_t LengthSize = 4;
constexpr std::string_view ReasonStatusStart = "Server's reason: ";

} // namespace

ServerReason PeekReason(const ReceiveBuffer& buffer, std::size_t offset) {
    ServerReason reason;
    const std::size_t available = buffer.RecvCount();
    if (available < offset + LengthSize)
        return reason;
    reason.length = ReadU32(buffer.Data() + offset);
    // The length is checked before waiting for the text, so a length over the limit is reported at
    // once instead of leaving the reader waiting for bytes.
    if (reason.length > MaxReasonLength) {
        reason.outcome = ServerReason::TooLong;
        return reason;
    }
    // With offset 4 and a 10-byte reason, end is 4 + 4 + 10 = 18.
    const std::size_t end = offset + LengthSize + reason.length;
    if (available < end)
        return reason;
    const auto* text = reinterpret_cast<const char*>(buffer.Data() + offset + LengthSize);
    reason.text.assign(text, reason.length);
    reason.outcome = ServerReason::Complete;
    reason.end = end;
    return reason;
}

std::string ReasonStatus(const std::string& text) {
    return std::string(ReasonStatusStart) + PrintableText(text);
}

std::optional<std::string> ReasonInStatus(const std::string& status) {
    if (!status.starts_with(ReasonStatusStart))
        return std::nullopt;
    return status.substr(ReasonStatusStart.size());
}

std::string ReasonTooLongStatus(std::uint32_t length) {
    return "Server's reason too long: " + std::to_string(length) + " bytes";
}

} // namespace corvex::viewer
