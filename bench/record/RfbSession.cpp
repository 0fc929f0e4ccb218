/*
 * Speaks the client side of RFB 3.3 over a loopback socket. The constructor does the whole
 * handshake and keeps what ServerInit reports. The three message methods build client messages
 * with ByteWriter, and ReceiveUntil collects raw server bytes. Every message goes through Send,
 * which throws once the connection is gone.
 */
#include "record/RfbSession.h"

#include "viewer/WireCursor.h"
#include "wire/ByteWriter.h"

#include <algorithm>
#include <stdexcept>
#include <sys/socket.h>

namespace corvex::bench {

namespace {

constexpr support::Timeout Patience{30000};
constexpr std::uint32_t SecurityNone = 1;
constexpr std::uint32_t LongestDesktopName = 1 << 16;

} // namespace

RfbSession::RfbSession(std::uint16_t port) : fd_(support::ConnectToLoopback(port)) {
    char version[12];
    std::uint8_t security[4];
    if (!support::ReceiveExactly(fd_.get(), version, sizeof version, Patience))
        throw std::runtime_error("no protocol version from the server");
    // The 12-byte version string ends in a newline, which is dropped.
    serverVersion_.assign(version, sizeof version - 1);
    if (!support::SendAll(fd_.get(), "RFB 003.003\n", 12) ||
        !support::ReceiveExactly(fd_.get(), security, sizeof security, Patience))
        throw std::runtime_error("no security type from the server");
    // In RFB 3.3 the server chooses the security type as a 32-bit value; only None is accepted.
    if (viewer::ReadU32(security) != SecurityNone)
        throw std::runtime_error("the server asks for a security type other than None");
    std::uint8_t init[24];
    // ClientInit: a nonzero byte asks for a shared session.
    if (!support::SendAll(fd_.get(), "\1", 1) ||
        !support::ReceiveExactly(fd_.get(), init, sizeof init, Patience))
        throw std::runtime_error("no ServerInit");
    // ServerInit holds the width and height at 2 bytes each, then the 16-byte pixel format, then
    // the name length.
    width_ = static_cast<int>(viewer::ReadU16(init));
    height_ = static_cast<int>(viewer::ReadU16(init + 2));
    std::array<std::uint8_t, 16> format;
    std::copy_n(init + 4, format.size(), format.begin());
    serverFormat_ = support::StreamFormat::FromWire(format);
    const std::uint32_t nameLength = viewer::ReadU32(init + 20);
    // Bounds the name before resizing, so a bad length cannot demand a huge buffer.
    if (nameLength > LongestDesktopName)
        throw std::runtime_error("the desktop name is too long");
    desktopName_.resize(nameLength);
    if (!support::ReceiveExactly(fd_.get(), desktopName_.data(), nameLength, Patience))
        throw std::runtime_error("no desktop name");
}

void RfbSession::SetPixelFormat(const support::StreamFormat& format) {
    std::vector<std::uint8_t> message;
    support::ByteWriter out(message);
    // Type 0, three padding bytes, then the 16-byte format.
    out.U8(0);
    out.U8(0);
    out.U16(0);
    for (const std::uint8_t b : format.ToWire())
        out.U8(b);
    Send(message);
}

void RfbSession::SetEncodings(const std::vector<int>& encodings) {
    std::vector<std::uint8_t> message;
    support::ByteWriter out(message);
    out.U8(2);
    out.U8(0);
    // Type 2, one padding byte and the count, then each encoding as 32 bits; negative
    // pseudo-encodings keep their two's-complement bits.
    out.U16(static_cast<std::uint32_t>(encodings.size()));
    for (const int encoding : encodings)
        out.U32(static_cast<std::uint32_t>(encoding));
    Send(message);
}

void RfbSession::RequestUpdate(bool incremental) {
    std::vector<std::uint8_t> message;
    support::ByteWriter out(message);
    // Type 3 with the incremental flag and a rectangle that covers the whole screen from the
    // origin.
    out.U8(3);
    out.U8(incremental ? 1 : 0);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<std::uint32_t>(width_));
    out.U16(static_cast<std::uint32_t>(height_));
    Send(message);
}

bool RfbSession::ReceiveUntil(std::chrono::steady_clock::time_point deadline,
                              std::vector<std::uint8_t>& bytes) {
    std::uint8_t chunk[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<support::Timeout>(
            deadline - std::chrono::steady_clock::now());
        // Returns true when the deadline passes or WaitReadable reports nothing readable in time;
        // the bytes read so far stay in bytes.
        if (left.count() <= 0 || !support::WaitReadable(fd_.get(), left))
            return true;
        const ssize_t n = recv(fd_.get(), chunk, sizeof chunk, 0);
        // Zero means the server closed; a receive error also ends with false.
        if (n <= 0)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

void RfbSession::Send(const std::vector<std::uint8_t>& message) {
    if (!support::SendAll(fd_.get(), message.data(), message.size()))
        throw std::runtime_error("the server closed the connection");
}

} // namespace corvex::bench
