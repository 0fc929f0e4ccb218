#pragma once

#include <cstdint>

namespace corvex::viewer {

// The flags that open every extended clipboard message: the formats it is about (low 16 bits)
// and what it does (top byte).
enum ClipboardFlag : std::uint32_t {
    ClipboardText = 1u << 0, // UTF-8, lines ending in CR LF, closed by a zero byte
    ClipboardFormats = 0xFFFFu,
    ClipboardCaps = 1u << 24,
    ClipboardRequest = 1u << 25,
    ClipboardPeek = 1u << 26,
    ClipboardNotify = 1u << 27,
    ClipboardProvide = 1u << 28,
};

// The largest clipboard text taken from the server, its closing zero byte included; announced
// as the client's limit. A larger text is skipped as it streams in.
constexpr std::uint32_t MaxClipboardText = 4u * 1024 * 1024;

} // namespace corvex::viewer
