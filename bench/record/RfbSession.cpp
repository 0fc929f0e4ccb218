#include "record/RfbSession.h"

#include "stream/ByteWriter.h"

#include <algorithm>
#include <stdexcept>
#include <sys/socket.h>

namespace corvex::bench {

namespace {

constexpr Timeout Patience{30000};
constexpr std::uint32_t SecurityNone = 1;
constexpr std::uint32_t LongestDesktopName = 1 << 16;

std::uint32_t BigEndian(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

RfbSession::RfbSession(std::uint16_t port) : fd_(ConnectToLoopback(port)) {
    char version[12];
    std::uint8_t security[4];
    if (!ReceiveExactly(fd_.Get(), version, sizeof version, Patience))
        throw std::runtime_error("no protocol version from the server");
    serverVersion_.assign(version, sizeof version - 1);
    if (!SendAll(fd_.Get(), "RFB 003.003\n", 12) ||
        !ReceiveExactly(fd_.Get(), security, sizeof security, Patience))
        throw std::runtime_error("no security type from the server");
    if (BigEndian(security, 4) != SecurityNone)
        throw std::runtime_error("the server asks for a security type other than None");
    std::uint8_t init[24];
    if (!SendAll(fd_.Get(), "\1", 1) || !ReceiveExactly(fd_.Get(), init, sizeof init, Patience))
        throw std::runtime_error("no ServerInit");
    width_ = static_cast<int>(BigEndian(init, 2));
    height_ = static_cast<int>(BigEndian(init + 2, 2));
    std::array<std::uint8_t, 16> format;
    std::copy_n(init + 4, format.size(), format.begin());
    serverFormat_ = StreamFormat::FromWire(format);
    const std::uint32_t nameLength = BigEndian(init + 20, 4);
    if (nameLength > LongestDesktopName)
        throw std::runtime_error("the desktop name is too long");
    desktopName_.resize(nameLength);
    if (!ReceiveExactly(fd_.Get(), desktopName_.data(), nameLength, Patience))
        throw std::runtime_error("no desktop name");
}

void RfbSession::SetPixelFormat(const StreamFormat& format) {
    std::vector<std::uint8_t> message;
    ByteWriter out(message);
    out.U8(0);
    out.U8(0);
    out.U16(0);
    for (const std::uint8_t b : format.ToWire())
        out.U8(b);
    Send(message);
}

void RfbSession::SetEncodings(int encoding) {
    std::vector<std::uint8_t> message;
    ByteWriter out(message);
    out.U8(2);
    out.U8(0);
    out.U16(1);
    out.U32(static_cast<std::uint32_t>(encoding));
    Send(message);
}

void RfbSession::RequestUpdate(bool incremental) {
    std::vector<std::uint8_t> message;
    ByteWriter out(message);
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
        const auto left =
            std::chrono::duration_cast<Timeout>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(fd_.Get(), left))
            return true;
        const ssize_t n = recv(fd_.Get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

void RfbSession::Send(const std::vector<std::uint8_t>& message) {
    if (!SendAll(fd_.Get(), message.data(), message.size()))
        throw std::runtime_error("the server closed the connection");
}

} // namespace corvex::bench
