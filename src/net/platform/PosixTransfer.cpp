// Sending and receiving, and the count of bytes waiting.

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixNotifier.h"
#include "net/platform/PosixProvider.h"
#include "net/platform/PosixSockAddr.h"
#include "net/platform/PosixSocket.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace corvex::net::posix {

namespace {

constexpr int kKnownFlags = MSG_OOB_ | MSG_PEEK_;

int PosixFlags(int flags) {
    return ((flags & MSG_OOB_) != 0 ? MSG_OOB : 0) | ((flags & MSG_PEEK_) != 0 ? MSG_PEEK : 0);
}

int CheckBuffer(const void* buf, int len, int flags) {
    if (len < 0 || (buf == nullptr && len > 0)) {
        return WSAEFAULT;
    }
    return (flags & ~kKnownFlags) != 0 ? WSAEOPNOTSUPP : 0;
}

// A stream socket must be connected to transfer data.
int CheckConnected(PosixSocket& socket) {
    if (!socket.IsStream()) {
        return 0;
    }
    if (socket.connecting) {
        CheckConnect(socket);
    }
    return socket.connected ? 0 : WSAENOTCONN;
}

// The end of every read: reading re-enables FD_READ.
int ReenableRead(PosixSocket& socket, int result) {
    socket.readPending = false;
    Reevaluate(socket);
    return result;
}

// Whether re-enabling FD_READ after a read served from the read-ahead alone leaves the
// notifier nothing to do: an FD_READ check is queued already and the loop watches for
// more input, which taking bytes out of the buffer cannot change.
bool NothingDueAfterCopy(const PosixSocket& socket) {
    return socket.readQueued && (socket.watched & EPOLLIN) != 0;
}

int ReadAheadAndCopy(PosixSocket& socket, char* buf, std::size_t wanted, bool peek) {
    if (!socket.eof) {
        // A read at least as large as the buffer skips it.
        if (!peek && wanted >= PosixReadBuffer::kCapacity) {
            ssize_t got;
            do {
                got = ::recv(socket.fd.get(), buf, wanted, 0);
            } while (got < 0 && errno == EINTR);
            if (got > 0) {
                return static_cast<int>(got);
            }
            socket.NoteRead(got);
        } else {
            socket.ReadAhead();
        }
    }
    if (socket.input.Size() > 0) {
        return static_cast<int>(socket.input.Copy(buf, wanted, peek));
    }
    if (socket.eof) {
        return socket.eofError == 0 ? 0 : Fail(socket.eofError);
    }
    return Fail(WSAEWOULDBLOCK);
}

// A copy after which the notifier may have work, out of the way of the usual one.
[[gnu::noinline]] int CopyAndReenableRead(PosixSocket& socket, char* buf, std::size_t wanted,
                                          bool peek) {
    return ReenableRead(socket, static_cast<int>(socket.input.Copy(buf, wanted, peek)));
}

int CopyBuffered(PosixSocket& socket, char* buf, std::size_t wanted, bool peek) {
    if (!NothingDueAfterCopy(socket)) {
        return CopyAndReenableRead(socket, buf, wanted, peek);
    }
    socket.readPending = false;
    return static_cast<int>(socket.input.Copy(buf, wanted, peek));
}

int ReceiveStream(PosixSocket& socket, char* buf, int len, bool peek) {
    const auto wanted = static_cast<std::size_t>(len);
    if (socket.input.Size() == 0) {
        return ReenableRead(socket, ReadAheadAndCopy(socket, buf, wanted, peek));
    }
    return CopyBuffered(socket, buf, wanted, peek);
}

int ReceiveDirect(PosixSocket& socket, char* buf, int len, int flags, NativeAddress* from) {
    ssize_t got;
    do {
        got = ::recvfrom(socket.fd.get(), buf, static_cast<std::size_t>(len), PosixFlags(flags),
                         from != nullptr ? from->Get() : nullptr,
                         from != nullptr ? &from->length : nullptr);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? FailFromErrno() : static_cast<int>(got);
}

// A plain read of a connected stream socket whose read-ahead holds bytes: what a receive
// loop does almost every time, and a copy.
bool ServedFromBuffer(const PosixSocket& socket, const char* buf, int len, int flags) {
    return flags == 0 && len >= 0 && buf != nullptr && socket.IsStream() && socket.connected &&
           !socket.connecting && socket.input.Size() > 0;
}

int Receive(PosixSocket* socket, char* buf, int len, int flags, SockAddr* from, int* fromlen) {
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (const int error = CheckBuffer(buf, len, flags); error != 0) {
        return Fail(error);
    }
    if (const int error = CheckConnected(*socket); error != 0) {
        return ReenableRead(*socket, Fail(error));
    }
    if (socket->IsStream() && (flags & MSG_OOB_) == 0) {
        return ReceiveStream(*socket, buf, len, (flags & MSG_PEEK_) != 0);
    }
    if (from == nullptr || socket->IsStream()) {
        return ReenableRead(*socket, ReceiveDirect(*socket, buf, len, flags, nullptr));
    }
    if (fromlen == nullptr || *fromlen < static_cast<int>(sizeof(SockAddrIn))) {
        return ReenableRead(*socket, Fail(WSAEFAULT));
    }
    NativeAddress sender;
    const int result = ReceiveDirect(*socket, buf, len, flags, &sender);
    if (result >= 0) {
        FromSockaddr(sender, from, fromlen);
    }
    return ReenableRead(*socket, result);
}

// Every read but a plain one served from the read-ahead, out of the way of those.
[[gnu::noinline]] int ReceiveOther(TSocket s, char* buf, int len, int flags) {
    return Receive(UseSocket(s), buf, len, flags, nullptr, nullptr);
}

int Transmit(PosixSocket& socket, const char* buf, int len, int flags, const NativeAddress* to) {
    if (socket.sendShutdown) {
        return Fail(WSAESHUTDOWN);
    }
    ssize_t sent;
    do {
        sent = ::sendto(socket.fd.get(), buf, static_cast<std::size_t>(len),
                        PosixFlags(flags) | MSG_NOSIGNAL, to != nullptr ? to->Get() : nullptr,
                        to != nullptr ? to->length : 0);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        const int error = ErrorFromErrno(errno);
        if (error == WSAEWOULDBLOCK) {
            socket.writeArmed = true;
            Reevaluate(socket);
        }
        return Fail(error);
    }
    if (sent < len) {
        // The kernel's buffer is full: FD_WRITE tells when the rest can go.
        socket.writeArmed = true;
        Reevaluate(socket);
    }
    return static_cast<int>(sent);
}

// What one recv of a datagram socket can return: the size of the next datagram.
int DatagramWaiting(const PosixSocket& socket, std::uint32_t* argp) {
    int kernel = 0;
    if (::ioctl(socket.fd.get(), FIONREAD, &kernel) != 0) {
        return FailFromErrno();
    }
    *argp = static_cast<std::uint32_t>(std::max(kernel, 0));
    return 0;
}

// Whether bytes just read ahead leave the notifier nothing to do: an FD_READ check waits in
// the queue, or an FD_READ was delivered and the next read re-enables it. The loop may then
// go on watching for input while the read-ahead is full; the next readiness corrects that.
bool NothingDueAfterFill(const PosixSocket& socket) {
    return !socket.eof && (socket.readQueued || socket.readPending);
}

// What one recv of a stream socket can return: its read-ahead. An empty read-ahead of a
// connected socket first takes what has arrived, one system call where asking the kernel's
// count and then reading would be two.
int StreamWaiting(PosixSocket& socket, std::uint32_t* argp) {
    if (socket.input.Size() == 0 && socket.connected && !socket.eof) {
        socket.ReadAheadArrived();
        if (!NothingDueAfterFill(socket)) {
            Reevaluate(socket);
        }
    }
    *argp = static_cast<std::uint32_t>(socket.input.Size());
    return 0;
}

int SetNonBlocking(PosixSocket& socket, bool on) {
    if (!on && socket.events != 0) {
        return Fail(WSAEINVAL); // still selected: must stay non-blocking
    }
    const int flags = ::fcntl(socket.fd.get(), F_GETFL);
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (flags < 0 || ::fcntl(socket.fd.get(), F_SETFL, wanted) != 0) {
        return FailFromErrno();
    }
    socket.nonBlocking = on;
    return 0;
}

} // namespace

int send(TSocket s, const char* buf, int len, int flags) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    if (const int error = CheckBuffer(buf, len, flags & ~MSG_PEEK_); error != 0) {
        return Fail(error);
    }
    if (const int error = CheckConnected(*socket); error != 0) {
        return Fail(error);
    }
    return Transmit(*socket, buf, len, flags, nullptr);
}

int sendto(TSocket s, const char* buf, int len, int flags, const SockAddr* to, int tolen) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    if (const int error = CheckBuffer(buf, len, flags & ~MSG_PEEK_); error != 0) {
        return Fail(error);
    }
    if (socket->IsStream() || to == nullptr) {
        if (const int error = CheckConnected(*socket); error != 0) {
            return Fail(error);
        }
        return Transmit(*socket, buf, len, flags, nullptr);
    }
    NativeAddress address;
    if (const int error = ToSockaddr(to, tolen, address); error != 0) {
        return Fail(error);
    }
    return Transmit(*socket, buf, len, flags, &address);
}

int recv(TSocket s, char* buf, int len, int flags) {
    PosixSocket* const socket = LastUsedSocket(s);
    if (socket != nullptr && ServedFromBuffer(*socket, buf, len, flags)) {
        return CopyBuffered(*socket, buf, static_cast<std::size_t>(len), false);
    }
    return ReceiveOther(s, buf, len, flags);
}

int recvfrom(TSocket s, char* buf, int len, int flags, SockAddr* from, int* fromlen) {
    return Receive(UseSocket(s), buf, len, flags, from, fromlen);
}

namespace {

// Everything but the receive loop's question, out of its way.
[[gnu::noinline]] int Control(TSocket s, long cmd, std::uint32_t* argp) {
    PosixSocket* const socket = UseSocket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (argp == nullptr) {
        return Fail(WSAEFAULT);
    }
    if (cmd == FIONREAD_) {
        return socket->IsStream() ? StreamWaiting(*socket, argp) : DatagramWaiting(*socket, argp);
    }
    if (cmd == FIONBIO_) {
        return SetNonBlocking(*socket, *argp != 0);
    }
    return Fail(WSAEINVAL);
}

} // namespace

int ioctlsocket(TSocket s, long cmd, std::uint32_t* argp) {
    // A receive loop's question after every read, answered from the read-ahead in a few
    // instructions.
    const PosixSocket* const socket = LastUsedSocket(s);
    if (cmd == FIONREAD_ && argp != nullptr && socket != nullptr && socket->IsStream() &&
        socket->input.Size() > 0) {
        *argp = static_cast<std::uint32_t>(socket->input.Size());
        return 0;
    }
    return Control(s, cmd, argp);
}

} // namespace corvex::net::posix
