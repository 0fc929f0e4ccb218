#pragma once

#include "net/base/UniqueFd.h"
#include "net/binding/SocketBinding.h"
#include "net/loop/EventLoop.h"
#include "net/platform/PosixReadBuffer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <vector>

namespace corvex::net::posix {

// One socket of the provider: its descriptor, the read-ahead of a stream socket, and the
// state that turns readiness into notifications (see PosixNotifier).
struct PosixSocket {
    PosixSocket(UniqueFd descriptor, int socketType, TSocket socketHandle)
        : fd(std::move(descriptor)), type(socketType), handle(socketHandle) {}

    bool IsStream() const { return type == SOCK_STREAM_; }
    // Takes note of what a read of the descriptor returned (errno set when negative): 0 is
    // the peer's end, a failure other than would-block ends the stream with its error.
    void NoteRead(ssize_t got);
    // One read ahead into the input buffer; a blocking socket waits for bytes.
    void ReadAhead() { NoteRead(input.Fill(fd.get(), 0)); }
    // One read ahead of what has arrived, without waiting even on a blocking socket.
    void ReadAheadArrived() { NoteRead(input.Fill(fd.get(), MSG_DONTWAIT)); }

    UniqueFd fd;
    const int type; // SOCK_STREAM_, SOCK_DGRAM_ or SOCK_RAW_
    const TSocket handle;

    bool nonBlocking = false;
    bool connecting = false; // a non-blocking connect is under way
    bool connected = false;
    bool listening = false;
    bool sendShutdown = false;

    PosixReadBuffer input;
    bool eof = false; // the peer closed (eofError 0) or reset the connection
    int eofError = 0;

    // Asynchronous selection.
    TWindow window = 0;
    std::uint32_t msg = 0;
    long events = 0;
    EventLoop* loop = nullptr;
    std::shared_ptr<LoopMailbox> mailbox;
    bool watching = false;
    std::uint32_t watched = 0; // epoll events asked for now

    bool readPending = false;   // FD_READ delivered, not yet re-enabled by a read
    bool readQueued = false;    // an FD_READ check waits in the loop's queue
    bool acceptPending = false; // FD_ACCEPT posted, not yet re-enabled by accept
    bool writeArmed = false;    // FD_WRITE due once the socket is writable
    bool closeSignalled = false;

    // When a close refused for the linger time stops waiting for the peer.
    std::optional<std::chrono::steady_clock::time_point> lingerEnd;
};

// The table of live sockets. Handles are never reused, so a notification still queued for
// a closed socket can never be mistaken for one of a new socket.
std::shared_ptr<PosixSocket> AddSocket(UniqueFd fd, int type);
std::shared_ptr<PosixSocket> FindSocket(TSocket handle);
std::shared_ptr<PosixSocket> RemoveSocket(TSocket handle);
std::vector<std::shared_ptr<PosixSocket>> RemoveAllSockets();

// Counts the removals from the table (changed under its mutex): a handle found while the
// count was the same is still there.
extern std::atomic<std::uint64_t> socketRemovals;
constexpr std::uint64_t kNeverCounted = UINT64_MAX;

// The socket the thread used last, taken without the lock while the count of removals is
// the one it was found with: it is still in the table then. A reference held for the
// thread keeps it alive while the thread's call uses it, also after another thread's removal.
struct ThreadLastUse {
    TSocket handle = INVALID_SOCKET;
    std::uint64_t removals = kNeverCounted;
    PosixSocket* socket = nullptr;
    bool holderGone = false; // after the thread's end has released its reference
};
extern thread_local constinit ThreadLastUse lastUsedSocket;

// The locked lookup behind UseSocket; it makes the socket found the thread's last used.
[[gnu::noinline]] PosixSocket* LookUpSocket(TSocket handle);

// The socket when the thread used it last and it is still in the table, else nullptr: no
// call, no lock, no reference count, and no error recorded. A socket still in the table
// means a started library: the last clean-up removes all.
inline PosixSocket* LastUsedSocket(TSocket handle) {
    return lastUsedSocket.handle == handle && lastUsedSocket.removals == socketRemovals.load()
               ? lastUsedSocket.socket
               : nullptr;
}

// The socket for an entry point's use; nullptr with the error recorded when the library is
// not started or the handle is unknown. Without a lock or a reference count once the thread
// has used the handle last; the socket stays valid until the thread's next UseSocket.
inline PosixSocket* UseSocket(TSocket handle) {
    PosixSocket* const socket = LastUsedSocket(handle);
    return socket != nullptr ? socket : LookUpSocket(handle);
}

} // namespace corvex::net::posix
