/*
 * Finds where the TLS handshake begins in captured VeNCrypt log-on bytes by walking one side's
 * preamble with a WireCursor and returning the offset just past it. Nothing is returned when a
 * version or subtype is refused or when the cursor's Overrun check after the last read fails.
 */
#include "VeNCryptPreamble.h"

#include "viewer/WireCursor.h"

namespace corvex::e2e {

namespace {

constexpr std::size_t serverVersionSize = 12;
constexpr std::uint8_t vencryptVersionAccepted = 0;
constexpr std::uint8_t subtypeAccepted = 1;
constexpr std::size_t subtypeSize = 4;

} // namespace

std::optional<std::size_t> ServerTlsStart(const std::vector<std::uint8_t>& bytes) {
    viewer::WireCursor in(bytes.data(), bytes.size());
    in.Skip(serverVersionSize);
    // The count of security types, then that many one-byte types.
    in.Skip(in.U8());
    in.Skip(vencryptVersionSize);
    if (in.U8() != vencryptVersionAccepted)
        return std::nullopt;
    // The subtype count is widened before it is multiplied by four bytes per subtype.
    in.Skip(std::size_t{in.U8()} * subtypeSize);
    if (in.U8() != subtypeAccepted || in.Overrun())
        return std::nullopt;
    return bytes.size() - in.Remaining();
}

std::optional<std::size_t> ClientTlsStart(const std::vector<std::uint8_t>& bytes) {
    viewer::WireCursor in(bytes.data(), bytes.size());
    in.Skip(clientVersionSize);
    if (in.U8() != vencryptSecurityType)
        return std::nullopt;
    in.Skip(vencryptVersionSize + subtypeSize);
    if (in.Overrun())
        return std::nullopt;
    return bytes.size() - in.Remaining();
}

} // namespace corvex::e2e
