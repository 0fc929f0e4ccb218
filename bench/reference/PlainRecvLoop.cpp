#include "reference/PlainRecvLoop.h"

#include "stream/ByteWriter.h"
#include "stream/Loopback.h"
#include "stream/StreamServer.h"

#include <sys/socket.h>
#include <vector>

namespace corvex::bench {

namespace {

constexpr Timeout Patience{30000};

bool Handshake(int fd, const Stream& stream) {
    std::uint8_t header[24];
    if (!ReceiveExactly(fd, header, 12, Patience) || !SendAll(fd, "RFB 003.003\n", 12) ||
        !ReceiveExactly(fd, header, 4, Patience) || !SendAll(fd, "\1", 1) ||
        !ReceiveExactly(fd, header, 24, Patience))
        return false;
    const std::size_t nameLength = (std::size_t{header[20]} << 24) |
                                   (std::size_t{header[21]} << 16) |
                                   (std::size_t{header[22]} << 8) | header[23];
    std::vector<std::uint8_t> name(nameLength);
    if (!ReceiveExactly(fd, name.data(), name.size(), Patience))
        return false;
    std::vector<std::uint8_t> encodings;
    ByteWriter out(encodings);
    out.U8(2);
    out.U8(0);
    out.U16(1);
    out.U32(static_cast<std::uint32_t>(EncodingNumber(stream.encoding)));
    return SendAll(fd, encodings.data(), encodings.size());
}

} // namespace

Reception ReceiveWithPlainLoop(const Stream& stream) {
    Reception result;
    StreamServer server(stream);
    UniqueFd fd = ConnectToLoopback(server.Port());
    if (!Handshake(fd.Get(), stream)) {
        result.error = "handshake failed";
        return result;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::recv(fd.Get(), buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        result.bytes += static_cast<std::uint64_t>(n);
    }
    const auto end = std::chrono::steady_clock::now();
    fd = UniqueFd();
    const ServedSession served = server.Finish();
    result.time = end - served.streamStart;
    result.ok = served.ok && result.bytes == stream.bytes.size();
    result.error = !served.ok ? served.error : result.ok ? "" : "stream cut short";
    return result;
}

} // namespace corvex::bench
