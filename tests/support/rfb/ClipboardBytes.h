#pragma once

#include "wire/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvex::support {

// Extended clipboard messages as a scripted server sends them, and the client's read back.

// The bits of their flags.
namespace clipboard {
constexpr std::uint32_t Text = 0x00000001;
constexpr std::uint32_t Html = 0x00000004;
constexpr std::uint32_t Caps = 0x01000000;
constexpr std::uint32_t Request = 0x02000000;
constexpr std::uint32_t Peek = 0x04000000;
constexpr std::uint32_t Notify = 0x08000000;
constexpr std::uint32_t Provide = 0x10000000;
} // namespace clipboard

// A ServerCutText with this length field, whatever follows.
Bytes ServerCutTextWithLength(std::uint32_t length, std::span<const std::uint8_t> rest);

// A ServerCutText whose negative length covers the flags and the body.
Bytes ServerClipboard(std::uint32_t flags, std::span<const std::uint8_t> body = {});
// Caps: the largest size taken of each format named in the flags.
Bytes ServerClipboardCaps(std::uint32_t flags, std::span<const std::uint32_t> maxSizes);
// A zlib stream of the bytes.
Bytes Deflated(std::span<const std::uint8_t> plain);
// The body of a provide of text alone: the size field, the text and a zero byte, deflated.
Bytes ProvideTextBody(std::string_view text);
// A provide of text alone.
Bytes ServerProvidesText(std::string_view text);

// One extended clipboard message of the client, taken apart.
struct ClientClipboardMessage {
    std::uint32_t flags = 0;
    Bytes body;
    // The size field and its data when the body is a provide of text: inflated whole.
    std::optional<std::string> text; // with its zero byte
};
// The extended clipboard message at the start of `bytes`, with its size in bytes; nothing
// when they do not start with one whole.
std::optional<ClientClipboardMessage> ReadClientClipboard(std::span<const std::uint8_t> bytes,
                                                          std::size_t& size);

} // namespace corvex::support
