// The link emulator relays both directions of real loopback connections intact and counts
// what it delivered.

#include "link/LinkEmulator.h"

#include "rfb/Loopback.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace corvex::bench {
namespace {

constexpr support::Timeout LinkPatience{60000};

std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
    std::vector<std::uint8_t> bytes(size);
    // The i / 251 term shifts the byte cycle, so bytes 256 apart differ and a shifted stream does
    // not match by chance.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + i / 251);
    return bytes;
}

struct LinkCase {
    const char* name;
    LinkShape shape;
};

TEST(LinkEmulatorTest, RelaysBothDirectionsIntactAndCountsThem) {
    // Each shape lists the round trip, the rate in Mbit/s with 0 for no cap, and the bucket size
    // in bytes, as the case names read.
    const LinkCase cases[] = {
        {"uncapped, no delay", {std::chrono::milliseconds(0), 0, 16384}},
        {"100 Mbit/s, 20 ms", {std::chrono::milliseconds(20), 100, 16384}},
        {"20 Mbit/s, 4 KiB bucket", {std::chrono::milliseconds(2), 20, 4096}},
    };
    for (const LinkCase& link : cases) {
        SCOPED_TRACE(link.name);
        std::uint16_t serverPort = 0;
        const support::UniqueFd listener = support::ListenOnLoopback(serverPort);
        // The emulator listens on its own port and relays to serverPort, so the client reaches the
        // server only through it.
        LinkEmulator emulator(serverPort, link.shape);
        const support::UniqueFd client = support::ConnectToLoopback(emulator.Port());
        ASSERT_TRUE(support::WaitReadable(listener.get(), LinkPatience));
        const support::UniqueFd server(::accept(listener.get(), nullptr, nullptr));
        ASSERT_TRUE(server);

        const std::vector<std::uint8_t> up = Pattern(300000, 1);
        const std::vector<std::uint8_t> down = Pattern(700000, 2);
        // Sending from another thread lets these sends block until this thread reads them, without
        // stalling the test.
        std::thread sender([&] {
            EXPECT_TRUE(support::SendAll(client.get(), up.data(), up.size()));
            EXPECT_TRUE(support::SendAll(server.get(), down.data(), down.size()));
        });
        std::vector<std::uint8_t> upReceived(up.size());
        std::vector<std::uint8_t> downReceived(down.size());
        // Up is read first because the thread sends up before down.
        EXPECT_TRUE(support::ReceiveExactly(server.get(), upReceived.data(), upReceived.size(),
                                            LinkPatience));
        EXPECT_TRUE(support::ReceiveExactly(client.get(), downReceived.data(), downReceived.size(),
                                            LinkPatience));
        sender.join();
        EXPECT_EQ(upReceived, up);
        EXPECT_EQ(downReceived, down);
        // The counts must equal exactly what was sent in each direction.
        EXPECT_EQ(emulator.BytesToServer(), up.size());
        EXPECT_EQ(emulator.BytesToClient(), down.size());

        // A close on one side reaches the other as the end of its stream.
        ::shutdown(client.get(), SHUT_WR);
        std::uint8_t byte = 0;
        // The half-close travels through the emulator, and recv returning 0 is that end of stream.
        ASSERT_TRUE(support::WaitReadable(server.get(), LinkPatience));
        EXPECT_EQ(::recv(server.get(), &byte, 1, 0), 0);
    }
}

} // namespace
} // namespace corvex::bench
