// The stream server's side of the exchange, byte for byte, against a scripted client.

#include "rfb/StreamServer.h"

#include "rfb/Loopback.h"
#include "wire/ByteWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace corvex::bench {
namespace {

// Bounds each wait, so a server that stalls fails the test instead of hanging it.
constexpr support::Timeout Patience{30000};

// 100000 bytes of i * 7 truncated to a byte. The server must send them unchanged, so any loss or
// reordering shows in the final comparison.
support::Stream SmallStream() {
    support::Stream stream;
    stream.name = "scripted";
    stream.encoding = "raw";
    stream.width = 300;
    stream.height = 200;
    stream.format = support::StreamFormat::EightBit332();
    for (int i = 0; i < 100000; ++i)
        stream.bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return stream;
}

// On a short read the expectation fails, but a buffer of the requested size still comes back, so
// the caller's comparisons go on.
std::vector<std::uint8_t> Receive(int fd, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    EXPECT_TRUE(support::ReceiveExactly(fd, bytes.data(), size, Patience));
    return bytes;
}

// Everything up to the end of the stream.
std::vector<std::uint8_t> ReceiveUntilClosed(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    // Stops on a timeout, when the peer closes (recv returns 0) or on an error (-1).
    while (support::WaitReadable(fd, Patience)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(support::SendAll(fd, bytes.data(), bytes.size()));
}

TEST(StreamServerTest, HandshakeAnnouncesTheStreamAndSendsItAfterSetEncodings) {
    const support::Stream stream = SmallStream();
    support::StreamServer server(stream);
    support::UniqueFd fd = support::ConnectToLoopback(server.Port());

    // Protocol 3.3: the server sends its version and the client answers with the same. Security
    // type 1 (None) then arrives as a 32-bit number, and the client sends a shared flag of 1.
    const std::vector<std::uint8_t> version = Receive(fd.get(), 12);
    EXPECT_EQ(std::string(version.begin(), version.end()), "RFB 003.003\n");
    Send(fd.get(), {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '3', '\n'});
    EXPECT_EQ(Receive(fd.get(), 4), (std::vector<std::uint8_t>{0, 0, 0, 1}));
    Send(fd.get(), {1});

    // ServerInit holds 300 = 1 x 256 + 44 and 200, then the 3-3-2 pixel format and a 12-byte name
    // length. The format is 8 bits, depth 8, little-endian and true colour, with maxima 7, 7, 3,
    // shifts 0, 3, 6 and three padding bytes.
    const std::vector<std::uint8_t> init = Receive(fd.get(), 24);
    const std::vector<std::uint8_t> expectedInit{1, 44, 0, 200,                   // 300 x 200
                                                 8, 8,  0, 1,   0, 7, 0, 7, 0, 3, // 3-3-2
                                                 0, 3,  6, 0,   0, 0, 0, 0, 0, 12};
    EXPECT_EQ(init, expectedInit);
    const std::vector<std::uint8_t> name = Receive(fd.get(), 12);
    EXPECT_EQ(std::string(name.begin(), name.end()), support::StreamServer::DesktopName);

    // Nothing of the stream comes before SetEncodings, however the client splits its messages.
    std::vector<std::uint8_t> messages;
    // A 20-byte SetPixelFormat and a 10-byte FramebufferUpdateRequest, both of zeros, must not
    // start the stream.
    support::ByteWriter out(messages);
    out.U8(0); // SetPixelFormat
    for (int i = 0; i < 19; ++i)
        out.U8(0);
    out.U8(3); // FramebufferUpdateRequest
    for (int i = 0; i < 9; ++i)
        out.U8(0);
    Send(fd.get(), messages);
    EXPECT_FALSE(support::WaitReadable(fd.get(), support::Timeout{200}));
    // SetEncodings arrives split. This send holds type 2, padding, a count of 2 and three bytes of
    // the first encoding; the next holds that encoding's last byte and then encoding 5.
    Send(fd.get(), {2, 0, 0, 2, 0, 0, 0});
    EXPECT_FALSE(support::WaitReadable(fd.get(), support::Timeout{200}));
    Send(fd.get(), {0, 0, 0, 0, 0, 5});

    // The stream follows unchanged, and the server closes when it is done.
    EXPECT_EQ(ReceiveUntilClosed(fd.get()), stream.bytes);
    // The client end is closed before Finish gathers the session's outcome.
    fd = support::UniqueFd();
    const support::ServedSession served = server.Finish();
    EXPECT_TRUE(served.ok) << served.error;
}

TEST(StreamServerTest, AnUnknownClientMessageEndsTheSession) {
    const support::Stream stream = SmallStream();
    support::StreamServer server(stream);
    const support::UniqueFd fd = support::ConnectToLoopback(server.Port());
    Receive(fd.get(), 12);
    // The version answer is 3.8 here and the shared flag is 0, yet the session gets as far as
    // ServerInit; only the message type 99 that follows is expected to end it.
    Send(fd.get(), {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});
    Receive(fd.get(), 4);
    Send(fd.get(), {0});
    Receive(fd.get(), 24 + 12);
    Send(fd.get(), {99});
    // The server closes without sending any of the stream and reports the session as failed.
    EXPECT_TRUE(ReceiveUntilClosed(fd.get()).empty());
    const support::ServedSession served = server.Finish();
    EXPECT_FALSE(served.ok);
}

TEST(StreamServerTest, AClientThatIsNoRfbClientIsTurnedAway) {
    const support::Stream stream = SmallStream();
    support::StreamServer server(stream);
    const support::UniqueFd fd = support::ConnectToLoopback(server.Port());
    Receive(fd.get(), 12);
    // Twelve bytes that are no RFB version answer.
    Send(fd.get(), {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'});
    EXPECT_TRUE(ReceiveUntilClosed(fd.get()).empty());
    EXPECT_EQ(server.Finish().error, "handshake failed");
}

} // namespace
} // namespace corvex::bench
