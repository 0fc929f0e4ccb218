/*
 * Keeps a last error per thread and turns POSIX errno values and resolver results into the socket
 * library's codes. Fail and FailFromErrno record a code and return SOCKET_ERROR, so a failing call
 * can record and return in one statement; GetLastError then reads the value back on the same
 * thread. Unmapped values fall back to general codes rather than passing through.
 */
#include "net/platform/PosixErrors.h"

#include "net/binding/SocketBinding.h"

#include <cerrno>
#include <netdb.h>

namespace corvex::net::posix {

namespace {
// thread_local, so an error recorded on one thread never overwrites another thread's last error.
thread_local int lastError = 0;
}

int GetLastError() {
    return lastError;
}

void SetLastError(int error) {
    lastError = error;
}

int ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return WSAEINTR;
    case EBADF:
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    // EAGAIN, EWOULDBLOCK and EINPROGRESS all become WSAEWOULDBLOCK; the guard avoids a duplicate
    // case label where the first two are equal.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EALREADY:
        return WSAEALREADY;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    // A broken pipe is reported as a reset connection.
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETOOMANYREFS:
        return WSAETOOMANYREFS;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ELOOP:
        return WSAELOOP;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    // Any errno not listed becomes WSAEINVAL.
    default:
        return WSAEINVAL;
    }
}

int ErrorFromLookup(int eai) {
    switch (eai) {
    case 0:
        return 0;
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    case EAI_MEMORY:
        return WSAENOBUFS;
    // EAI_SYSTEM means the cause is in errno, so the errno mapping decides.
    case EAI_SYSTEM:
        return ErrorFromErrno(errno);
    // Any other resolver result becomes WSANO_RECOVERY.
    default:
        return WSANO_RECOVERY;
    }
}

int Fail(int error) {
    lastError = error;
    return SOCKET_ERROR;
}

int FailFromErrno() {
    return Fail(ErrorFromErrno(errno));
}

} // namespace corvex::net::posix
