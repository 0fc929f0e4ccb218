/*
 * Converts clipboard text between UTF-8 and Latin-1, and between LF and CR LF line ends.
 * Latin1ToUtf8 widens each high byte into a two-byte sequence. Utf8ToLatin1 steps through the
 * input with DecodeAt, which checks one sequence and returns its length and code point, then
 * narrows it or replaces it. The two line-end functions each make one pass, looking one byte back
 * or one byte ahead.
 */
#include "viewer/clipboard/ClipboardText.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

namespace {

bool IsContinuation(unsigned char byte) {
    // A continuation byte has 10 as its top two bits.
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at` and its code point; a length of 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short).
struct Decoded {
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
};

Decoded DecodeAt(std::string_view utf8, std::size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // This is the smallest code point that needs this many bytes; anything below it is an overlong
    // form. For example, C0 80 decodes to 0, which is under 0x80, so it is rejected.
    std::uint32_t least = 0;
    if (lead < 0x80) {
        return {1, lead};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
        least = 0x10000;
    } else {
        return {};
    }
    // A lead byte whose sequence would run past the end of the view counts as cut short.
    if (utf8.size() - at < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[at + i]);
        if (!IsContinuation(byte))
            return {};
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < least || codePoint > 0x10FFFF || surrogate)
        return {};
    return {length, codePoint};
}

} // namespace

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // For example, byte 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded decoded = DecodeAt(utf8, at);
        if (decoded.length == 0) {
            latin1.push_back(NotInLatin1);
            // Moving on by one byte lets the next byte be tried as a new start. So Latin-1 "\xE9A"
            // mistaken for UTF-8 becomes "?A", not a lost 'A'.
            ++at;
            continue;
        }
        latin1.push_back(decoded.codePoint <= 0xFF ? static_cast<char>(decoded.codePoint)
                                                   : NotInLatin1);
        at += decoded.length;
    }
    return latin1;
}

std::string WithCrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed with no carriage return before it, including one at the very start, gets a
        // CR. For example, "a\nb" becomes "a\r\nb", and "a\r\nb" is left alone.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string WithLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR is dropped only when an LF follows it; a lone CR, or one at the end of the text, is
        // kept.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    }
    return out;
}

} // namespace corvex::viewer
