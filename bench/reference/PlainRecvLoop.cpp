/*
 * The I/O baseline for stream reception. It does a minimal RFB 3.3 client handshake against a
 * StreamServer, then counts bytes from blocking 64 KiB recv calls until the server closes,
 * decoding nothing. The run succeeds only if the server reports success and exactly the stream's
 * byte count arrived.
 */
#include "reference/PlainRecvLoop.h"

#include "rfb/Loopback.h"
#include "rfb/StreamServer.h"
#include "viewer/WireCursor.h"
#include "wire/ByteWriter.h"

#include <sys/socket.h>
#include <vector>

namespace corvex::bench {

namespace {

// The time limit for each handshake read.
constexpr support::Timeout Patience{30000};

// Reads the 12-byte version, answers 3.3, and reads the 4-byte security word without checking it.
// It sends a shared-flag ClientInit of 1 and reads the 24-byte ServerInit. It then sends one
// SetEncodings message, with no SetPixelFormat and no update request.
bool Handshake(int fd, const support::Stream& stream) {
    std::uint8_t header[24];
    if (!support::ReceiveExactly(fd, header, 12, Patience) ||
        !support::SendAll(fd, "RFB 003.003\n", 12) ||
        !support::ReceiveExactly(fd, header, 4, Patience) || !support::SendAll(fd, "\1", 1) ||
        !support::ReceiveExactly(fd, header, 24, Patience))
        return false;
    // The desktop name length is the 32-bit value at offset 20 of ServerInit. The name itself is
    // read and discarded.
    std::vector<std::uint8_t> name(viewer::ReadU32(header + 20));
    if (!support::ReceiveExactly(fd, name.data(), name.size(), Patience))
        return false;
    std::vector<std::uint8_t> encodings;
    support::ByteWriter out(encodings);
    // SetEncodings: message type 2, one padding byte, a 16-bit count of 1, then the stream's
    // encoding number.
    out.U8(2);
    out.U8(0);
    out.U16(1);
    out.U32(static_cast<std::uint32_t>(support::EncodingNumber(stream.encoding)));
    return support::SendAll(fd, encodings.data(), encodings.size());
}

} // namespace

Reception ReceiveWithPlainLoop(const support::Stream& stream) {
    Reception result;
    support::StreamServer server(stream);
    support::UniqueFd fd = support::ConnectToLoopback(server.Port());
    if (!Handshake(fd.get(), stream)) {
        result.error = "handshake failed";
        return result;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
        // Both a close (0) and an error (negative) end the loop; success is judged afterwards by
        // the byte count.
        if (n <= 0)
            break;
        result.bytes += static_cast<std::uint64_t>(n);
    }
    const auto end = std::chrono::steady_clock::now();
    // Closes the client socket before Finish waits for the server session.
    fd = support::UniqueFd();
    const support::ServedSession served = server.Finish();
    result.time = end - served.streamStart;
    result.ok = served.ok && result.bytes == stream.bytes.size();
    // A server error takes precedence; otherwise a short byte count is reported as "stream cut
    // short".
    result.error = !served.ok ? served.error : result.ok ? "" : "stream cut short";
    return result;
}

} // namespace corvex::bench
