#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvex::e2e {

// What a 3.8 client sends first: "RFB 003.008\n".
inline constexpr std::size_t clientVersionSize = 12;
inline constexpr std::uint8_t vencryptSecurityType = 19;
// The client's VeNCrypt version after its choice of VeNCrypt.
inline constexpr std::size_t vencryptVersionSize = 2;

// Where TLS starts in what a server sent in a 3.8 log-on: after its version, its security
// types, its VeNCrypt version, the ack of the client's, its subtypes and the ack of the
// client's choice. Nothing when the bytes do not go that far or a step was refused.
std::optional<std::size_t> ServerTlsStart(const std::vector<std::uint8_t>& bytes);

// Where TLS starts in what the client sent: after its version, its choice of VeNCrypt, its
// VeNCrypt version and its subtype. Nothing when it chose another type or stopped earlier.
std::optional<std::size_t> ClientTlsStart(const std::vector<std::uint8_t>& bytes);

} // namespace corvex::e2e
