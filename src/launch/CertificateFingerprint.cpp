/*
 * Checks a fingerprint's spelling digit by digit and rebuilds it in the one spelling, upper-case
 * pairs joined by ':', so that fingerprints typed or stored in different spellings compare as
 * equal strings.
 */
#include "launch/CertificateFingerprint.h"

#include <cctype>

namespace corvex::launch {
namespace {

constexpr std::size_t FingerprintBytes = 32;
constexpr std::size_t HexDigits = 2 * FingerprintBytes;
// 64 digits and the 31 colons between the 32 pairs: 95 characters.
constexpr std::size_t WithColons = HexDigits + FingerprintBytes - 1;

} // namespace

std::optional<std::string> NormalizeFingerprint(std::string_view text) {
    if (text.size() != HexDigits && text.size() != WithColons)
        return std::nullopt;
    const bool colons = text.size() == WithColons;
    std::string normal;
    normal.reserve(WithColons);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // With colons, indexes 2, 5, 8 and so on must hold ':', and no other index may.
        const bool separatorPlace = colons && i % 3 == 2;
        if (separatorPlace != (c == ':'))
            return std::nullopt;
        if (separatorPlace)
            continue;
        if (std::isxdigit(c) == 0)
            return std::nullopt;
        // A ':' goes in before each pair after the first: when normal holds "AB" (size 2) or
        // "AB:CD" (size 5).
        if (!normal.empty() && normal.size() % 3 == 2)
            normal.push_back(':');
        normal.push_back(static_cast<char>(std::toupper(c)));
    }
    return normal;
}

} // namespace corvex::launch
