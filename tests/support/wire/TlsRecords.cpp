/*
 * Walks the bytes as back-to-back TLS records. Each header is five bytes (type, major version,
 * minor version, 16-bit length), and the record body is skipped.
 */
#include "wire/TlsRecords.h"

#include "viewer/WireCursor.h"

namespace corvex::support {

namespace {

constexpr std::uint8_t firstContentType = 20; // change cipher spec
constexpr std::uint8_t lastContentType = 23;  // application data
constexpr std::uint8_t majorVersion = 3;
constexpr std::size_t headerSize = 5;

} // namespace

std::optional<std::size_t> CountTlsRecords(std::span<const std::uint8_t> bytes) {
    viewer::WireCursor in(bytes.data(), bytes.size());
    std::size_t records = 0;
    while (in.Remaining() >= headerSize) {
        const std::uint8_t type = in.U8();
        const std::uint8_t major = in.U8();
        in.Skip(1); // minor version
        const std::uint16_t length = in.U16();
        if (type < firstContentType || type > lastContentType || major != majorVersion)
            return std::nullopt;
        ++records;
        // A record whose body runs past the end still counts and ends the walk. For example, a
        // length of 100 with 40 bytes left returns a count that includes it.
        if (in.Remaining() < length)
            return records;
        in.Skip(length);
    }
    // A few bytes left: a header cut short.
    return records;
}

} // namespace corvex::support
