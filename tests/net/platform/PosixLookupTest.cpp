// Host, service and protocol lookups of the POSIX provider.

#include "net/binding/SocketBinding.h"
#include "support/PosixTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>

namespace corvex::net::posixtest {
namespace {

// Drives the provider's asynchronous host lookups and its blocking host, service and protocol
// lookups. Each test starts with buffer filled with kUntouched, so BufferUntouched shows whether a
// lookup wrote anything; an async lookup returns a handle, and its result arrives as a kLookupMsg
// message at the Recorder, which Completion finds by matching wParam to that handle. ErrorOf and
// SizeOf split that message's lParam, and InBuffer checks that the HostEnt laid at the start of
// buffer points only into buffer.
class PosixLookupTest : public ::testing::Test {
protected:
    PosixLookupTest() { std::memset(buffer, kUntouched, sizeof buffer); }

    bool BufferUntouched() const {
        for (const unsigned char byte : buffer) {
            if (byte != kUntouched) {
                return false;
            }
        }
        return true;
    }

    // Waits until the lookup's helper thread has handed its result to the loop, without
    // running the loop.
    static bool CompletionQueued() {
        // The loop's Fd becomes readable once work is queued, and polling it leaves that work
        // undelivered; the wait is bounded by kPatience.
        pollfd probe{EventLoop::Current().Fd(), POLLIN, 0};
        return ::poll(&probe, 1, static_cast<int>(kPatience.count() * 1000)) == 1;
    }

    const Message* Completion(TLookupHandle handle) const {
        for (const Message& message : recorder.messages) {
            if (message.msg == kLookupMsg && message.wParam == handle) {
                return &message;
            }
        }
        return nullptr;
    }

    // lParam holds the error in its high 16 bits and a size in its low 16, e.g. 0x00050123 gives
    // error 5 and size 0x123, that is 291.
    static int ErrorOf(const Message& m) { return static_cast<int>((m.lParam >> 16) & 0xFFFF); }
    static int SizeOf(const Message& m) { return static_cast<int>(m.lParam & 0xFFFF); }

    bool InBuffer(const void* p) const {
        const auto* byte = static_cast<const unsigned char*>(p);
        // Half-open range: a pointer one past the end counts as outside.
        return byte >= buffer && byte < buffer + sizeof buffer;
    }

    PosixLibrary library;
    Recorder recorder;
    // Aligned for HostEnt because the lookup result is read as a HostEnt at its start.
    alignas(HostEnt) unsigned char buffer[kBufferSize];
};

TEST_F(PosixLookupTest, LocalhostIsLaidOutInsideTheCallersBuffer) {
    const TLookupHandle handle = ws::WSAAsyncGetHostByName(
        recorder.Target(), kLookupMsg, "localhost", reinterpret_cast<char*>(buffer), kBufferSize);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(RunUntil([&] { return Completion(handle) != nullptr; }));
    // The whole lParam is 0 on success, error and size alike.
    EXPECT_EQ(Completion(handle)->lParam, 0);

    const auto* host = reinterpret_cast<const HostEnt*>(buffer);
    ASSERT_TRUE(InBuffer(host->h_name));
    EXPECT_STREQ(host->h_name, "localhost");
    EXPECT_EQ(host->h_addrtype, AF_INET_);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_TRUE(InBuffer(host->h_aliases));
    EXPECT_EQ(host->h_aliases[0], nullptr);
    ASSERT_TRUE(InBuffer(host->h_addr_list));
    ASSERT_NE(host->h_addr_list[0], nullptr);
    bool loopback = false;
    for (char** address = host->h_addr_list; *address != nullptr; ++address) {
        ASSERT_TRUE(InBuffer(*address));
        InAddr in;
        // memcpy reads the four address bytes without needing the entry to be aligned for InAddr.
        std::memcpy(&in.s_addr_, *address, 4);
        loopback = loopback || std::strcmp(ws::inet_ntoa(in), "127.0.0.1") == 0;
    }
    EXPECT_TRUE(loopback);
}

TEST_F(PosixLookupTest, UnknownNameCompletesWithALookupError) {
    const TLookupHandle handle =
        ws::WSAAsyncGetHostByName(recorder.Target(), kLookupMsg, "no-such-host.invalid",
                                  reinterpret_cast<char*>(buffer), kBufferSize);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(RunUntil([&] { return Completion(handle) != nullptr; }));
    const int error = ErrorOf(*Completion(handle));
    EXPECT_GE(error, WSAHOST_NOT_FOUND);
    EXPECT_LE(error, WSANO_DATA);
    // A failed lookup leaves the caller's buffer as it was.
    EXPECT_TRUE(BufferUntouched());
}

TEST_F(PosixLookupTest, TooSmallBufferGivesNoBufferSpaceAndTheSizeNeeded) {
    const TLookupHandle handle = ws::WSAAsyncGetHostByName(
        recorder.Target(), kLookupMsg, "localhost", reinterpret_cast<char*>(buffer), 40);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(RunUntil([&] { return Completion(handle) != nullptr; }));
    EXPECT_EQ(ErrorOf(*Completion(handle)), WSAENOBUFS);
    // SizeOf reports the size the result needs, more than the 40 bytes given, and nothing is
    // written into the short buffer.
    EXPECT_GT(SizeOf(*Completion(handle)), 40);
    EXPECT_TRUE(BufferUntouched());
}

TEST_F(PosixLookupTest, CancelledLookupIsNeverDeliveredNorWritten) {
    // Cancelled while the helper still works, and cancelled with the completion queued.
    for (const bool waitForCompletion : {false, true}) {
        const TLookupHandle handle =
            ws::WSAAsyncGetHostByName(recorder.Target(), kLookupMsg, "localhost",
                                      reinterpret_cast<char*>(buffer), kBufferSize);
        ASSERT_NE(handle, 0u);
        if (waitForCompletion) {
            // In the second round the helper has already queued its completion before the cancel.
            ASSERT_TRUE(CompletionQueued());
        }
        EXPECT_EQ(ws::WSACancelAsyncRequest(handle), 0);
        // Waits until the helper has handed something to the loop, so the checks below also cover
        // a completion queued after the cancel.
        ASSERT_TRUE(CompletionQueued());
        Settle();
        EXPECT_EQ(Completion(handle), nullptr);
        EXPECT_TRUE(BufferUntouched());
        EXPECT_EQ(ws::WSACancelAsyncRequest(handle), SOCKET_ERROR) << "already forgotten";
        EXPECT_EQ(ws::WSAGetLastError(), WSAEINVAL);
    }
}

TEST_F(PosixLookupTest, ReverseLookupGivesTheHostName) {
    const std::uint32_t address = ws::inet_addr("127.0.0.1");
    const TLookupHandle handle =
        ws::WSAAsyncGetHostByAddr(recorder.Target(), 0x403, reinterpret_cast<const char*>(&address),
                                  4, AF_INET_, reinterpret_cast<char*>(buffer), kBufferSize);
    ASSERT_NE(handle, 0u);
    // Waits for any message, since this lookup is the only request and its message id is the one
    // passed above.
    ASSERT_TRUE(RunUntil([&] { return !recorder.messages.empty(); }));
    EXPECT_EQ(recorder.messages.front().msg, 0x403u);
    EXPECT_EQ(recorder.messages.front().lParam, 0);
    // Only checks that some name was written, not which.
    EXPECT_STRNE(reinterpret_cast<const HostEnt*>(buffer)->h_name, "");
}

TEST_F(PosixLookupTest, RequestsThatCannotStartReturnNoHandle) {
    EXPECT_EQ(ws::WSAAsyncGetHostByName(recorder.Target(), kLookupMsg, "localhost", nullptr, 10),
              0u);
    EXPECT_EQ(ws::WSAGetLastError(), WSAEFAULT);
    const std::uint32_t address = 0;
    // A family other than AF_INET_ is refused at once, with no handle and the error code checked
    // below.
    EXPECT_EQ(ws::WSAAsyncGetHostByAddr(recorder.Target(), kLookupMsg,
                                        reinterpret_cast<const char*>(&address), 4, 23,
                                        reinterpret_cast<char*>(buffer), kBufferSize),
              0u);
    EXPECT_EQ(ws::WSAGetLastError(), 10047);
}

TEST_F(PosixLookupTest, BlockingLookupsOfHostsServicesAndProtocols) {
    const HostEnt* host = ws::gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    InAddr first;
    std::memcpy(&first.s_addr_, host->h_addr_list[0], 4);
    EXPECT_STREQ(ws::inet_ntoa(first), "127.0.0.1");
    EXPECT_EQ(ws::gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_GE(ws::WSAGetLastError(), WSAHOST_NOT_FOUND);

    const ServEnt* service = ws::getservbyname("http", "tcp");
    ASSERT_NE(service, nullptr);
    // s_port holds the port in network order in a wider field, so it is narrowed to 16 bits before
    // ntohs.
    EXPECT_EQ(ws::ntohs(static_cast<std::uint16_t>(service->s_port)), 80);
    EXPECT_STREQ(service->s_proto, "tcp");
    EXPECT_EQ(ws::getservbyname("no-such-service", nullptr), nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), WSANO_DATA);

    const ProtoEnt* tcp = ws::getprotobyname("tcp");
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->p_proto, 6);
    EXPECT_EQ(ws::getprotobyname("no-such-protocol"), nullptr);
    EXPECT_EQ(ws::WSAGetLastError(), WSANO_DATA);
}

} // namespace
} // namespace corvex::net::posixtest
