// setsockopt: the library's option levels and names mapped onto POSIX ones.

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixProvider.h"
#include "net/platform/PosixSocket.h"

#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace corvex::net::posix {

namespace {

// Library-side option names used in the table below, apart from the system names of the same stem.
constexpr int SO_SNDBUF_ = 0x1001;
constexpr int SO_RCVBUF_ = 0x1002;
constexpr int IP_MULTICAST_LOOP_ = 4;
constexpr int IP_DROP_MEMBERSHIP_ = 6;

// How optval is read and converted before the system call.
enum class Kind { Flag, Number, Linger, Address, Membership };

struct Option {
    int level;
    int name;
    Kind kind;
};

// 0 when the level/name pair is unknown.
int Lookup(int level, int optname, Option& option) {
    struct Entry {
        int level;
        int optname;
        Option option;
    };
    // Each library level and name pair maps to a system level, name and value kind.
    static constexpr Entry kOptions[] = {
        {SOL_SOCKET_, SO_REUSEADDR_, {SOL_SOCKET, SO_REUSEADDR, Kind::Flag}},
        {SOL_SOCKET_, SO_KEEPALIVE_, {SOL_SOCKET, SO_KEEPALIVE, Kind::Flag}},
        {SOL_SOCKET_, SO_BROADCAST_, {SOL_SOCKET, SO_BROADCAST, Kind::Flag}},
        {SOL_SOCKET_, SO_LINGER_, {SOL_SOCKET, SO_LINGER, Kind::Linger}},
        {SOL_SOCKET_, SO_SNDBUF_, {SOL_SOCKET, SO_SNDBUF, Kind::Number}},
        {SOL_SOCKET_, SO_RCVBUF_, {SOL_SOCKET, SO_RCVBUF, Kind::Number}},
        {IPPROTO_TCP_, TCP_NODELAY_, {IPPROTO_TCP, TCP_NODELAY, Kind::Flag}},
        {IPPROTO_IP_, IP_MULTICAST_IF_, {IPPROTO_IP, IP_MULTICAST_IF, Kind::Address}},
        {IPPROTO_IP_, IP_MULTICAST_TTL_, {IPPROTO_IP, IP_MULTICAST_TTL, Kind::Number}},
        {IPPROTO_IP_, IP_MULTICAST_LOOP_, {IPPROTO_IP, IP_MULTICAST_LOOP, Kind::Number}},
        {IPPROTO_IP_, IP_ADD_MEMBERSHIP_, {IPPROTO_IP, IP_ADD_MEMBERSHIP, Kind::Membership}},
        {IPPROTO_IP_, IP_DROP_MEMBERSHIP_, {IPPROTO_IP, IP_DROP_MEMBERSHIP, Kind::Membership}},
    };
    // An unknown name on a known level gives WSAENOPROTOOPT: SOL_SOCKET_ with a name not in the
    // table fails so, while an unknown level gives WSAEINVAL.
    bool levelKnown = false;
    for (const Entry& entry : kOptions) {
        if (entry.level == level) {
            levelKnown = true;
            if (entry.optname == optname) {
                option = entry.option;
                return 0;
            }
        }
    }
    return levelKnown ? WSAENOPROTOOPT : WSAEINVAL;
}

// An integer option given in 4 bytes, or in fewer (then the first byte counts).
int IntegerValue(const char* optval, int optlen) {
    // memcpy reads a possibly unaligned buffer: optlen 4 takes the whole int in host order, while
    // optlen 1 holding 0x01 gives 1.
    if (optlen >= static_cast<int>(sizeof(int))) {
        int value;
        std::memcpy(&value, optval, sizeof value);
        return value;
    }
    return static_cast<unsigned char>(optval[0]);
}

int Apply(int fd, const Option& option, const void* value, socklen_t length) {
    // Gives 0, or the result of FailFromErrno for the system's errno.
    return ::setsockopt(fd, option.level, option.name, value, length) == 0 ? 0 : FailFromErrno();
}

} // namespace

int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen) {
    // UseSocket has already recorded the error.
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    Option option{};
    // The option is checked before the buffer, so an unknown option wins over a null optval.
    if (const int error = Lookup(level, optname, option); error != 0) {
        return Fail(error);
    }
    if (optval == nullptr || optlen < 1) {
        return Fail(WSAEFAULT);
    }
    const int fd = socket->fd.get();
    switch (option.kind) {
    case Kind::Flag: {
        // Any nonzero value becomes 1: a 4-byte 7 is applied as 1.
        const int on = IntegerValue(optval, optlen) != 0 ? 1 : 0;
        return Apply(fd, option, &on, sizeof on);
    }
    case Kind::Number: {
        const int number = IntegerValue(optval, optlen);
        return Apply(fd, option, &number, sizeof number);
    }
    case Kind::Linger: {
        if (optlen < static_cast<int>(sizeof(Linger))) {
            return Fail(WSAEFAULT);
        }
        Linger given;
        std::memcpy(&given, optval, sizeof given);
        // l_onoff is reduced to 0 or 1; l_linger is passed as given.
        const linger value{given.l_onoff != 0 ? 1 : 0, given.l_linger};
        return Apply(fd, option, &value, sizeof value);
    }
    case Kind::Address: {
        if (optlen < static_cast<int>(sizeof(InAddr))) {
            return Fail(WSAEFAULT);
        }
        in_addr value{};
        // Only the address bytes are copied, still in network order.
        std::memcpy(&value.s_addr, optval, sizeof value.s_addr);
        return Apply(fd, option, &value, sizeof value);
    }
    case Kind::Membership: {
        if (optlen < static_cast<int>(sizeof(IpMreq))) {
            return Fail(WSAEFAULT);
        }
        IpMreq given;
        std::memcpy(&given, optval, sizeof given);
        ip_mreq value{};
        // Both addresses are copied as they are, in network order.
        value.imr_multiaddr.s_addr = given.imr_multiaddr.s_addr_;
        value.imr_interface.s_addr = given.imr_interface.s_addr_;
        return Apply(fd, option, &value, sizeof value);
    }
    }
    // Reached only for a Kind outside the enum.
    return Fail(WSAEINVAL);
}

} // namespace corvex::net::posix
