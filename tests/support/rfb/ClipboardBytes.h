#pragma once

#include "wire/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvex::support {

// Extended clipboard messages as a scripted server sends them, and the client's read back.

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
