// The server side on loopback: an echo server made of Listen, Accept and Dup serving several
// clients at once, datagrams with SendTo and ReceiveFrom, address reuse, multicast
// membership, the options the component sets, and out-of-band sends.

#include "support/EchoServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EchoServer;
using test::RunUntil;
using Lines = std::vector<std::string>;

// Runs the action and returns the what() text of any ESocketException it throws, or "(no report)"
// if it throws none. Other exception types pass through to the test.
std::string ReportOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "(no report)";
}

// std::stoi throws on text without a leading number, so a bad port string ends the test with an
// exception.
int Number(const std::string& text) {
    return std::stoi(text);
}

// This process's descriptor for the socket of the given type bound to localPort (and, when
// given, connected to peerPort), or -1.
int FindSocketFd(int type, int localPort, int peerPort = -1) {
    // Walks every descriptor this process has open, including the directory iterator's own.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        int actualType = 0;
        socklen_t length = sizeof actualType;
        sockaddr_in address{};
        socklen_t addressLength = sizeof address;
        // Descriptors that are not sockets fail getsockopt and are skipped. The short-circuit
        // means getsockname runs only on sockets of the right type.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &actualType, &length) != 0 ||
            actualType != type ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != localPort)
            continue;
        // getsockname overwrote the length, so it is reset before getpeername.
        addressLength = sizeof address;
        // With no peer port given, the first socket matching type and local port is returned.
        if (peerPort < 0 ||
            (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
             ntohs(address.sin_port) == peerPort))
            return fd;
    }
    return -1;
}

// Returns -1 if getsockopt fails, because the result is ignored and value starts at -1.
int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(fd, level, name, &value, &length);
    return value;
}

// Formats the option as "on,seconds", or "-1,-1" if it cannot be read.
std::string LingerOf(int fd) {
    linger value{-1, -1};
    socklen_t length = sizeof value;
    ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &length);
    return std::to_string(value.l_onoff) + "," + std::to_string(value.l_linger);
}

SockAddrIn LoopbackAddress(const std::string& port) {
    SockAddrIn address;
    // The port text goes through Number and htons into network byte order.
    address.sin_port = ws::htons(static_cast<std::uint16_t>(Number(port)));
    address.sin_addr.s_addr_ = ws::inet_addr("127.0.0.1");
    return address;
}

TEST(ListenServerTest, AnEchoServerServesSeveralClientsAtOnce) {
    EchoServer server;
    constexpr int clientCount = 3;
    std::vector<std::unique_ptr<TUSocket>> clients;
    std::vector<std::string> echoed(clientCount);
    for (int i = 0; i < clientCount; ++i) {
        auto client = std::make_unique<TUSocket>();
        // Each handler captures its own index by value and appends whatever that client can read
        // at once.
        client->OnDataAvailable = [&echoed, i](TCustomUSocket& sender, std::uint16_t) {
            echoed[i] += sender.ReceiveStr();
        };
        client->SetAddr("127.0.0.1");
        client->SetPort(server.Port());
        client->Connect();
        clients.push_back(std::move(client));
    }
    // Sending starts only after the server holds three sessions and all three clients report
    // connected.
    ASSERT_TRUE(RunUntil([&] {
        return server.Sessions().size() == clientCount &&
               std::all_of(clients.begin(), clients.end(),
                           [](const auto& c) { return c->State() == wsConnected; });
    }));
    // All connections are open together; the messages go out interleaved.
    for (const char* part : {"first ", "second ", "third"})
        for (int i = 0; i < clientCount; ++i)
            clients[i]->SendStr(std::to_string(i) + part);
    // Each client must get back exactly its own three parts in order, which shows no bytes crossed
    // between connections.
    ASSERT_TRUE(RunUntil([&] {
        for (int i = 0; i < clientCount; ++i)
            if (echoed[i] != std::to_string(i) + "first " + std::to_string(i) + "second " +
                                 std::to_string(i) + "third")
                return false;
        return true;
    }));
    // Every client's bound port must appear among the sessions' peer ports, which ties each
    // session to one client.
    Lines peers;
    for (const auto& session : server.Sessions())
        peers.push_back(session->PeerPort());
    for (const auto& client : clients)
        EXPECT_NE(std::find(peers.begin(), peers.end(), client->BoundPort()), peers.end());
    EXPECT_EQ(server.Listener().State(), wsListening);
}

TEST(ListenServerTest, DatagramsKeepTheirBoundariesBothWays) {
    TUSocket server;
    Lines serverGot;
    server.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        char buffer[64];
        SockAddrIn from;
        int fromLength = sizeof from;
        const int n = sender.ReceiveFrom(buffer, sizeof buffer, from, fromLength);
        if (n <= 0)
            return;
        std::string text(buffer, static_cast<std::size_t>(n));
        serverGot.push_back(text + "@" + std::to_string(ws::ntohs(from.sin_port)));
        for (auto& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Replies with the uppercased text to the address ReceiveFrom filled in.
        sender.SendTo(from, fromLength, text.data(), static_cast<int>(text.size()));
    };
    server.SetProto("udp");
    server.SetAddr("127.0.0.1");
    server.SetPort("0");
    server.Listen();
    // Listen on a udp socket leaves it in wsConnected, not wsListening.
    ASSERT_EQ(server.State(), wsConnected);
    const SockAddrIn serverAddress = LoopbackAddress(server.BoundPort());

    struct Endpoint {
        TUSocket socket;
        Lines got;
        Lines sent;
    };
    Endpoint a;
    Endpoint b;
    for (Endpoint* endpoint : {&a, &b}) {
        // The handlers hold endpoint pointers. a and b live until the end of the test, which
        // outlives every RunUntil.
        endpoint->socket.OnDataAvailable = [endpoint](TCustomUSocket& sender, std::uint16_t) {
            char buffer[64];
            SockAddrIn from;
            int fromLength = sizeof from;
            const int n = sender.ReceiveFrom(buffer, sizeof buffer, from, fromLength);
            if (n > 0)
                endpoint->got.emplace_back(buffer, static_cast<std::size_t>(n));
        };
        // Records the byte count reported for each send.
        endpoint->socket.OnSendData = [endpoint](TCustomUSocket&, int bytes) {
            endpoint->sent.push_back(std::to_string(bytes));
        };
        endpoint->socket.SetProto("udp");
        endpoint->socket.SetAddr("127.0.0.1");
        endpoint->socket.SetPort("0");
        endpoint->socket.Listen();
    }
    EXPECT_EQ(a.socket.SendTo(serverAddress, sizeof serverAddress, "one", 3), 3);
    EXPECT_EQ(a.socket.SendTo(serverAddress, sizeof serverAddress, "two", 3), 3);
    EXPECT_EQ(b.socket.SendTo(serverAddress, sizeof serverAddress, "three", 5), 5);
    ASSERT_TRUE(RunUntil([&] { return a.got.size() == 2 && b.got.size() == 1; }));
    EXPECT_EQ(a.got, (Lines{"ONE", "TWO"}));
    EXPECT_EQ(b.got, (Lines{"THREE"}));
    EXPECT_EQ(a.sent, (Lines{"3", "3"}));
    EXPECT_EQ(serverGot.size(), 3u);
    EXPECT_EQ(serverGot[2], "three@" + b.socket.BoundPort());
    // 3 + 3 + 5 = 11 bytes read by the server in total.
    EXPECT_EQ(server.ReadCount(), 11);
}

TEST(ListenServerTest, DatagramAddressReuseLetsTwoSocketsShareAPort) {
    TUSocket first;
    first.SetProto("udp");
    first.SetReuseAddr(true);
    first.SetAddr("127.0.0.1");
    first.SetPort("0");
    first.Listen();
    ASSERT_EQ(first.State(), wsConnected);
    const std::string port = first.BoundPort();
    // Listen applies SetReuseAddr as SO_REUSEADDR on the kernel socket, which lets the second
    // socket bind the same port.
    EXPECT_EQ(IntOption(FindSocketFd(SOCK_DGRAM, Number(port)), SOL_SOCKET, SO_REUSEADDR), 1);

    TUSocket sharing;
    sharing.SetProto("udp");
    sharing.SetReuseAddr(true);
    sharing.SetAddr("127.0.0.1");
    sharing.SetPort(port);
    sharing.Listen();
    EXPECT_EQ(sharing.State(), wsConnected);

    TUSocket refused;
    refused.SetProto("udp");
    refused.SetAddr("127.0.0.1");
    refused.SetPort(port);
    // Without reuse, binding the shared port fails. The report carries code 10048, and the socket
    // goes back to wsClosed.
    EXPECT_EQ(ReportOf([&] { refused.Listen(); }),
              "Error 10048 in function Bind\r\nAddress already in use");
    EXPECT_EQ(refused.State(), wsClosed);
}

// The kernel's list of multicast groups joined on the loopback interface, as it prints them.
std::string LoopbackGroups() {
    std::ifstream igmp("/proc/net/igmp");
    std::string line;
    std::string groups;
    bool loopback = false;
    // Lines not starting with a tab are interface headers, and "lo " marks the loopback one. The
    // tab-indented lines under it are its groups.
    while (std::getline(igmp, line)) {
        if (!line.empty() && line[0] != '\t')
            loopback = line.find("lo ") != std::string::npos;
        else if (loopback)
            groups += line + "\n";
    }
    return groups;
}

TEST(ListenServerTest, MulticastListenJoinsTheGroupOnTheInterfaceOfAddr) {
    // 239.255.12.34 as the kernel prints it: the address's four bytes read little-endian.
    const std::string group = "220CFFEF";
    {
        TUSocket socket;
        socket.SetProto("udp");
        socket.SetMultiCast(true);
        socket.SetMultiCastAddrStr("239.255.12.34");
        socket.SetAddr("127.0.0.1");
        socket.SetPort("0");
        socket.Listen();
        ASSERT_EQ(socket.State(), wsConnected);
        EXPECT_NE(LoopbackGroups().find(group), std::string::npos) << LoopbackGroups();
    }
    // Leaving the scope destroys the socket, and that close drops the membership.
    EXPECT_EQ(LoopbackGroups().find(group), std::string::npos) << "closing leaves the group";

    TUSocket notAGroup;
    notAGroup.SetProto("udp");
    notAGroup.SetMultiCast(true);
    // Not a multicast address, so joining it fails.
    notAGroup.SetMultiCastAddrStr("10.1.2.3");
    notAGroup.SetAddr("127.0.0.1");
    notAGroup.SetPort("0");
    EXPECT_EQ(ReportOf([&] { notAGroup.Listen(); }),
              "Error 10022 in function setsockopt(IP MULTICAST)\r\nInvalid argument");
    // The bind succeeded before the join failed, so the state stays wsBound rather than wsClosed.
    EXPECT_EQ(notAGroup.State(), wsBound);
}

struct LingerCase {
    const char* name;
    TSocketLingerOnOff onOff;
    int seconds;
    std::string expected; // "on,seconds" as the kernel reports it (no time while off)
};

std::ostream& operator<<(std::ostream& out, const LingerCase& linger) {
    return out << linger.name;
}

class StreamOptionsTest : public ::testing::TestWithParam<LingerCase> {};

// For each linger case, connects twice, without and with wsoTcpNoDelay, and reads the options
// straight from the kernel descriptor.
TEST_P(StreamOptionsTest, ConnectSetsReuseKeepAliveLingerAndOptionallyNoDelay) {
    const LingerCase& linger = GetParam();
    test::LoopbackListener listener;
    for (const bool noDelay : {false, true}) {
        TUSocket socket;
        socket.SetLingerOnOff(linger.onOff);
        socket.SetLingerTimeout(linger.seconds);
        if (noDelay)
            socket.SetComponentOptions({wsoTcpNoDelay});
        socket.SetAddr("127.0.0.1");
        socket.SetPort(listener.PortText());
        socket.Connect();
        auto peer = listener.Accept();
        ASSERT_TRUE(RunUntil([&] { return socket.State() == wsConnected; }));
        // Matching both the local and the peer port picks this connection's own descriptor.
        const int fd = FindSocketFd(SOCK_STREAM, Number(socket.BoundPort()), listener.Port());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEADDR), 1);
        EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(IntOption(fd, IPPROTO_TCP, TCP_NODELAY), noDelay ? 1 : 0);
        EXPECT_EQ(LingerOf(fd), linger.expected);
    }
}

// 0x10007 reads back as 7 because only the low 16 bits (0x0007) take effect. Off and NotSet both
// read "0,0" whatever seconds were set.
INSTANTIATE_TEST_SUITE_P(Linger, StreamOptionsTest,
                         ::testing::Values(LingerCase{"OnNoTime", wsLingerOn, 0, "1,0"},
                                           LingerCase{"OnLow16Bits", wsLingerOn, 0x10007, "1,7"},
                                           LingerCase{"Off", wsLingerOff, 9, "0,0"},
                                           LingerCase{"NotSet", wsLingerNoSet, 9, "0,0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListenServerTest, DupAppliesTheLingerSettingToTheAdoptedConnection) {
    EchoServer server;
    TUSocket client;
    client.SetAddr("127.0.0.1");
    client.SetPort(server.Port());
    client.Connect();
    ASSERT_TRUE(RunUntil([&] { return server.Sessions().size() == 1; }));
    // Looks up the server-side connection: its local port is the server's and its peer port the
    // client's.
    const int fd = FindSocketFd(SOCK_STREAM, Number(server.Port()), Number(client.BoundPort()));
    ASSERT_GE(fd, 0);
    // The descriptor the server adopted reads linger on with zero seconds.
    EXPECT_EQ(LingerOf(fd), "1,0");
}

TEST(ListenServerTest, UrgentSendFlagsSendOutOfBand) {
    ConnectedPair pair;
    pair.socket.SetSendFlags(wsSendUrgent);
    EXPECT_EQ(pair.socket.SendFlags(), wsSendUrgent);
    pair.socket.SendStr("ab");
    pollfd urgent{pair.peer.Fd(), POLLPRI, 0};
    // Waits up to 20 seconds for POLLPRI, which the kernel raises for urgent data.
    ASSERT_EQ(::poll(&urgent, 1, 20000), 1);
    char mark = 0;
    EXPECT_EQ(::recv(pair.peer.Fd(), &mark, 1, MSG_OOB), 1);
    EXPECT_EQ(mark, 'b') << "the last byte of an urgent send is the out-of-band one";
    EXPECT_EQ(pair.peer.Read(1), "a");

    // Value 2 is rejected, and the earlier flag stays in force.
    EXPECT_EQ(ReportOf([&] { pair.socket.SetSendFlags(static_cast<TSocketSendFlags>(2)); }),
              "Invalid SendFlags");
    EXPECT_EQ(pair.socket.SendFlags(), wsSendUrgent);
    pair.socket.SetSendFlags(wsSendNormal);
    pair.socket.SendStr("c");
    EXPECT_EQ(pair.peer.Read(1), "c");
    // After a normal send there is no urgent byte, so the non-blocking MSG_OOB read returns -1.
    EXPECT_EQ(::recv(pair.peer.Fd(), &mark, 1, MSG_OOB | MSG_DONTWAIT), -1);
}

} // namespace
} // namespace corvex::net
