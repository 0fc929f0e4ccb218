/*
 * Escapes control characters in text received from a server. The whole string is checked for valid
 * UTF-8 first. That result decides how bytes 0x80-0x9F are read: as single Latin-1 C1 controls, or
 * as the second byte of a C1 code point led by 0xC2.
 */
#include "viewer/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace corvex::viewer {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        int more = 0;
        std::uint8_t low = 0x80; // the second byte's range, narrowed where forms are invalid
        std::uint8_t high = 0xBF;
        if (lead < 0x80) {
            more = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // A lead of E0 needs a second byte of at least A0 to rule out overlong forms; ED stops
            // at 9F to rule out surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            // A lead of F0 needs a second byte of at least 90 to rule out overlong forms; F4 stops
            // at 8F, so nothing passes U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Since i < size, the subtraction cannot wrap. A sequence cut short at the end of the text
        // fails here.
        if (text.size() - i - 1 < static_cast<std::size_t>(more))
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

void AppendEscape(std::string& out, const char* form, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, form, value);
    out += escape;
}

} // namespace

std::string PrintableText(std::string_view text) {
    const bool utf8 = IsUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // In valid UTF-8, bytes 0x80-0x9F are only continuation bytes, so only non-UTF-8 text
        // escapes them one by one.
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80 && byte <= 0x9F)) {
            AppendEscape(out, "\\x%02X", byte);
        } else if (utf8 && byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
            // In valid UTF-8 a 0xC2 lead byte always has its second byte.
            AppendEscape(out, "\\u%04X", static_cast<std::uint8_t>(text[++i]));
        } else {
            // Multibyte UTF-8 characters and Latin-1 letters are copied through unchanged, byte by
            // byte.
            out += text[i];
        }
    }
    return out;
}

} // namespace corvex::viewer
