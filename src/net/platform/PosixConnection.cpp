// Creating, connecting, binding, listening, accepting and closing sockets.

#include "net/platform/PosixErrors.h"
#include "net/platform/PosixLinger.h"
#include "net/platform/PosixNotifier.h"
#include "net/platform/PosixProvider.h"
#include "net/platform/PosixSockAddr.h"
#include "net/platform/PosixSocket.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::net::posix {

// Checks the family, maps the library's type onto the system's, creates the descriptor
// close-on-exec and registers it under a new handle.
TSocket socket(int af, int type, int protocol) {
    if (!CheckStarted()) {
        return INVALID_SOCKET;
    }
    if (af != AF_INET_ && af != AF_INET6_) {
        Fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    int posixType = 0;
    switch (type) {
    case SOCK_STREAM_:
        posixType = SOCK_STREAM;
        break;
    case SOCK_DGRAM_:
        posixType = SOCK_DGRAM;
        break;
    case SOCK_RAW_:
        posixType = SOCK_RAW;
        break;
    default:
        Fail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    // AF_INET6_ maps to AF_INET6; the only other family that passes the check above, AF_INET_,
    // maps to AF_INET.
    UniqueFd fd(::socket(af == AF_INET6_ ? AF_INET6 : AF_INET, posixType | SOCK_CLOEXEC, protocol));
    if (!fd) {
        FailFromErrno();
        return INVALID_SOCKET;
    }
    const auto created = AddSocket(std::move(fd), type);
    // A datagram socket can send from the start.
    created->writeArmed = !created->IsStream();
    return created->handle;
}

int closesocket(TSocket s) {
    if (!CheckStarted()) {
        return SOCKET_ERROR;
    }
    // A blocking socket waits in the system's close, as the socket library's does.
    if (const auto socket = FindSocket(s); socket && socket->nonBlocking && LingerRuns(*socket)) {
        return Fail(WSAEWOULDBLOCK);
    }
    const auto closing = RemoveSocket(s);
    if (!closing) {
        return Fail(WSAENOTSOCK);
    }
    // Detached before the descriptor closes; a non-blocking socket reaching here has its linger
    // turned off so the system's close returns at once.
    Detach(*closing);
    if (closing->nonBlocking) {
        EndLinger(*closing);
    }
    closing->fd.reset();
    return 0;
}

// Closes every registered socket without the linger checks, so a blocking close may still wait
// inside the system.
void CloseAllSockets() {
    for (const auto& closing : RemoveAllSockets()) {
        Detach(*closing);
        closing->fd.reset();
    }
}

int bind(TSocket s, const SockAddr* name, int namelen) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    NativeAddress address;
    // ToSockaddr's error code goes straight to Fail, so a bad address never reaches the system
    // call.
    if (const int error = ToSockaddr(name, namelen, address); error != 0) {
        return Fail(error);
    }
    if (::bind(socket->fd.get(), address.Get(), address.length) != 0) {
        return FailFromErrno();
    }
    return 0;
}

int listen(TSocket s, int backlog) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    // Only an unconnected stream socket may listen; after the system call succeeds, listening is
    // set and notifications are recomputed so accept events can be reported.
    if (!socket->IsStream()) {
        return Fail(WSAEOPNOTSUPP);
    }
    if (socket->connected || socket->connecting) {
        return Fail(WSAEISCONN);
    }
    if (::listen(socket->fd.get(), backlog) != 0) {
        return FailFromErrno();
    }
    socket->listening = true;
    Reevaluate(*socket);
    return 0;
}

TSocket accept(TSocket s, SockAddr* addr, int* addrlen) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return INVALID_SOCKET;
    }
    if (!socket->listening) {
        Fail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    // With addr given, addrlen must point to room for at least a SockAddrIn; a null addr needs no
    // addrlen.
    if (addr != nullptr &&
        (addrlen == nullptr || *addrlen < static_cast<int>(sizeof(SockAddrIn)))) {
        Fail(WSAEFAULT);
        return INVALID_SOCKET;
    }
    NativeAddress peer;
    UniqueFd fd(::accept4(socket->fd.get(), peer.Get(), &peer.length,
                          SOCK_CLOEXEC | (socket->nonBlocking ? SOCK_NONBLOCK : 0)));
    // errno is saved at once because the Reevaluate below runs before the failure is reported and
    // could change it.
    const int acceptError = errno;
    socket->acceptPending = false; // accepting re-enables FD_ACCEPT
    Reevaluate(*socket);
    if (!fd) {
        Fail(ErrorFromErrno(acceptError));
        return INVALID_SOCKET;
    }
    const auto accepted = AddSocket(std::move(fd), SOCK_STREAM_);
    // The accepted socket inherits the listener's blocking mode, matching the SOCK_NONBLOCK flag
    // passed to accept4.
    accepted->nonBlocking = socket->nonBlocking;
    accepted->connected = true;
    accepted->writeArmed = true; // the first selection reports it writable
    if (addr != nullptr) {
        FromSockaddr(peer, addr, addrlen);
    }
    return accepted->handle;
}

// Registers an already connected stream descriptor as a socket, taking ownership of it.
TSocket AdoptStream(UniqueFd stream) {
    if (!CheckStarted()) {
        return INVALID_SOCKET;
    }
    const auto adopted = AddSocket(std::move(stream), SOCK_STREAM_);
    adopted->connected = true;
    adopted->writeArmed = true; // the first selection reports it writable
    return adopted->handle;
}

int connect(TSocket s, const SockAddr* name, int namelen) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    NativeAddress address;
    if (const int error = ToSockaddr(name, namelen, address); error != 0) {
        return Fail(error);
    }
    if (socket->listening) {
        return Fail(WSAEINVAL);
    }
    if (socket->IsStream()) {
        // Settles a pending connect first, so one that has finished meanwhile is reported as
        // connected rather than still in progress.
        CheckConnect(*socket);
        if (socket->connecting) {
            return Fail(WSAEALREADY);
        }
        if (socket->connected) {
            return Fail(WSAEISCONN);
        }
    }
    int result;
    do {
        result = ::connect(socket->fd.get(), address.Get(), address.length);
    } while (result != 0 && errno == EINTR && !socket->nonBlocking);
    if (result != 0) {
        const int error = errno;
        // A non-blocking stream connect gives EINPROGRESS; the socket is marked connecting and the
        // mapping returns WSAEWOULDBLOCK.
        if (error == EINPROGRESS && socket->IsStream()) {
            socket->connecting = true;
            Reevaluate(*socket);
        }
        return Fail(ErrorFromErrno(error));
    }
    // A datagram connect only fixes the peer, so it is connected at once with no notification.
    if (!socket->IsStream()) {
        socket->connected = true;
        return 0;
    }
    // Connected at once: notify as if it had completed later.
    socket->connecting = true;
    CheckConnect(*socket);
    return 0;
}

int shutdown(TSocket s, int how) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    int posixHow;
    switch (how) {
    case SD_RECEIVE:
        posixHow = SHUT_RD;
        break;
    case SD_SEND:
        posixHow = SHUT_WR;
        break;
    case SD_BOTH:
        posixHow = SHUT_RDWR;
        break;
    default:
        return Fail(WSAEINVAL);
    }
    if (::shutdown(socket->fd.get(), posixHow) != 0) {
        return FailFromErrno();
    }
    // SD_SEND and SD_BOTH mark sending as shut down and recompute notifications; SD_RECEIVE
    // changes no socket state.
    if (how != SD_RECEIVE) {
        socket->sendShutdown = true;
        Reevaluate(*socket);
    }
    return 0;
}

namespace {

// getsockname/getpeername: ask the system for one of the socket's addresses.
using AddressQuery = int (*)(int fd, sockaddr* address, socklen_t* length);

// Shared body of getsockname and getpeername: query the system's address, then convert it into the
// caller's buffer.
int QueryAddress(TSocket s, SockAddr* name, int* namelen, AddressQuery query) {
    const auto socket = UseSocket(s);
    if (!socket) {
        return SOCKET_ERROR;
    }
    NativeAddress address;
    if (query(socket->fd.get(), address.Get(), &address.length) != 0) {
        return FailFromErrno();
    }
    // A conversion failure, such as too small a namelen, is recorded as the last error.
    const int error = FromSockaddr(address, name, namelen);
    return error == 0 ? 0 : Fail(error);
}

} // namespace

int getsockname(TSocket s, SockAddr* name, int* namelen) {
    return QueryAddress(s, name, namelen, ::getsockname);
}

int getpeername(TSocket s, SockAddr* name, int* namelen) {
    return QueryAddress(s, name, namelen, ::getpeername);
}

// Fails with SOCKET_ERROR when the handle is not a usable socket; otherwise Select decides the
// result.
int WSAAsyncSelect(TSocket s, TWindow window, std::uint32_t msg, long events) {
    const auto socket = UseSocket(s);
    return socket ? Select(*socket, window, msg, events) : SOCKET_ERROR;
}

} // namespace corvex::net::posix
