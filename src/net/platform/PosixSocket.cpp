/*
 * Turns one recv result into the socket's end-of-stream state: would-block changes nothing, and an
 * orderly close leaves eofError 0.
 */
#include "net/platform/PosixSocket.h"

#include "net/platform/PosixErrors.h"

#include <cerrno>

namespace corvex::net::posix {

void PosixSocket::NoteRead(ssize_t got) {
    if (got == 0) {
        eof = true;
    } else if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        eof = true;
        eofError = ErrorFromErrno(errno);
    }
}

} // namespace corvex::net::posix
