#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvex::support {

// Counts the TLS records the bytes consist of: each a content type from 20 to 23 (change
// cipher spec, alert, handshake, application data), protocol version 3.x and a length.
// The last record may be cut short, as by a connection closed part way. Nothing when
// anything else is found.
std::optional<std::size_t> CountTlsRecords(std::span<const std::uint8_t> bytes);

} // namespace corvex::support
