// The stream server's side of the exchange, byte for byte, against a scripted client.

#include "stream/StreamServer.h"

#include "stream/ByteWriter.h"
#include "stream/Loopback.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace corvex::bench {
namespace {

constexpr Timeout Patience{30000};

Stream SmallStream() {
    Stream stream;
    stream.name = "scripted";
    stream.encoding = "raw";
    stream.width = 300;
    stream.height = 200;
    stream.format = StreamFormat::EightBit332();
    for (int i = 0; i < 100000; ++i)
        stream.bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return stream;
}

std::vector<std::uint8_t> Receive(int fd, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    EXPECT_TRUE(ReceiveExactly(fd, bytes.data(), size, Patience));
    return bytes;
}

// Everything up to the end of the stream.
std::vector<std::uint8_t> ReceiveUntilClosed(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (WaitReadable(fd, Patience)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void Send(int fd, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(SendAll(fd, bytes.data(), bytes.size()));
}

TEST(StreamServerTest, HandshakeAnnouncesTheStreamAndSendsItAfterSetEncodings) {
    const Stream stream = SmallStream();
    StreamServer server(stream);
    UniqueFd fd = ConnectToLoopback(server.Port());

    const std::vector<std::uint8_t> version = Receive(fd.Get(), 12);
    EXPECT_EQ(std::string(version.begin(), version.end()), "RFB 003.003\n");
    Send(fd.Get(), {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '3', '\n'});
    EXPECT_EQ(Receive(fd.Get(), 4), (std::vector<std::uint8_t>{0, 0, 0, 1}));
    Send(fd.Get(), {1});

    const std::vector<std::uint8_t> init = Receive(fd.Get(), 24);
    const std::vector<std::uint8_t> expectedInit{1, 44, 0, 200,                   // 300 x 200
                                                 8, 8,  0, 1,   0, 7, 0, 7, 0, 3, // 3-3-2
                                                 0, 3,  6, 0,   0, 0, 0, 0, 0, 12};
    EXPECT_EQ(init, expectedInit);
    const std::vector<std::uint8_t> name = Receive(fd.Get(), 12);
    EXPECT_EQ(std::string(name.begin(), name.end()), StreamServer::DesktopName);

    // Nothing of the stream comes before SetEncodings, however the client splits its messages.
    std::vector<std::uint8_t> messages;
    ByteWriter out(messages);
    out.U8(0); // SetPixelFormat
    for (int i = 0; i < 19; ++i)
        out.U8(0);
    out.U8(3); // FramebufferUpdateRequest
    for (int i = 0; i < 9; ++i)
        out.U8(0);
    Send(fd.Get(), messages);
    EXPECT_FALSE(WaitReadable(fd.Get(), Timeout{200}));
    Send(fd.Get(), {2, 0, 0, 2, 0, 0, 0});
    EXPECT_FALSE(WaitReadable(fd.Get(), Timeout{200}));
    Send(fd.Get(), {0, 0, 0, 0, 0, 5});

    EXPECT_EQ(ReceiveUntilClosed(fd.Get()), stream.bytes);
    fd = UniqueFd();
    const ServedSession served = server.Finish();
    EXPECT_TRUE(served.ok) << served.error;
}

TEST(StreamServerTest, AnUnknownClientMessageEndsTheSession) {
    const Stream stream = SmallStream();
    StreamServer server(stream);
    const UniqueFd fd = ConnectToLoopback(server.Port());
    Receive(fd.Get(), 12);
    Send(fd.Get(), {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'});
    Receive(fd.Get(), 4);
    Send(fd.Get(), {0});
    Receive(fd.Get(), 24 + 12);
    Send(fd.Get(), {99});
    EXPECT_TRUE(ReceiveUntilClosed(fd.Get()).empty());
    const ServedSession served = server.Finish();
    EXPECT_FALSE(served.ok);
}

TEST(StreamServerTest, AClientThatIsNoRfbClientIsTurnedAway) {
    const Stream stream = SmallStream();
    StreamServer server(stream);
    const UniqueFd fd = ConnectToLoopback(server.Port());
    Receive(fd.Get(), 12);
    Send(fd.Get(), {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'});
    EXPECT_TRUE(ReceiveUntilClosed(fd.Get()).empty());
    EXPECT_EQ(server.Finish().error, "handshake failed");
}

} // namespace
} // namespace corvex::bench
