/*
 * Turns epoll readiness of a socket into FD_* messages for the window it was selected on, posted
 * through its loop's mailbox. Select records the target and the events, makes the descriptor
 * non-blocking and binds the socket to the current loop. Reevaluate posts what has become due,
 * then has Interest compute the epoll mask and Watch apply it. The loop's callback finds the
 * socket again by handle and runs HandleReadiness, which ends in Reevaluate too. The pending,
 * queued, armed and signalled flags in PosixSocket keep each notification from repeating until it
 * is re-enabled.
 */
#include "net/platform/PosixNotifier.h"

#include "net/loop/LoopMailbox.h"
#include "net/platform/PosixErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace corvex::net::posix {

namespace {

// Select masks events with this, so any other bits never select anything.
constexpr long kKnownEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

bool ReadyNow(int fd, short events) {
    // A zero timeout makes this a probe that never blocks; a failing poll gives false.
    pollfd probe{fd, events, 0};
    // POLLERR and POLLHUP count as ready even when they were not asked for.
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (events | POLLERR | POLLHUP)) != 0;
}

bool Selected(const PosixSocket& socket, long event) {
    return (socket.events & event) != 0;
}

void Post(PosixSocket& socket, int event, int error) {
    if (!socket.mailbox) {
        return;
    }
    // The event goes in the low 16 bits and the error's low 16 bits above it: event 0x10 with
    // error 10061 (0x274D) packs to 0x274D0010.
    const auto packed =
        static_cast<std::uint32_t>(event) | (static_cast<std::uint32_t>(error & 0xFFFF) << 16);
    socket.mailbox->Post(socket.window,
                         Message{socket.msg, static_cast<std::uintptr_t>(socket.handle),
                                 static_cast<std::intptr_t>(packed), 0});
}

// A socket whose sending side is shut down cannot send: it is never reported writable.
bool WriteDue(const PosixSocket& socket) {
    return socket.writeArmed && Selected(socket, FD_WRITE) && !socket.sendShutdown;
}

bool HasData(const PosixSocket& socket) {
    // A stream counts the bytes already read ahead, while a datagram socket probes its descriptor.
    return socket.IsStream() ? socket.input.Size() > 0 : ReadyNow(socket.fd.get(), POLLIN);
}

// FD_READ goes through the queue as a check rather than a message: when it is dispatched it
// is delivered only if data is still there, so a drained socket gets no stale FD_READ and
// at most one waits in the queue.
void DeliverRead(TSocket handle) {
    // The task may run after the socket was closed; the handle is then unknown and nothing is
    // delivered.
    const auto socket = FindSocket(handle);
    if (!socket) {
        return;
    }
    // Cleared first, so that the Reevaluate below may queue a fresh check.
    socket->readQueued = false;
    if (socket->readPending || !Selected(*socket, FD_READ) || !HasData(*socket)) {
        Reevaluate(*socket);
        return;
    }
    // Set before sending, so no second FD_READ goes out until a read re-enables it.
    socket->readPending = true;
    Message message{socket->msg, static_cast<std::uintptr_t>(handle), FD_READ, 0};
    EventLoop::Current().Send(socket->window, message);
}

void QueueRead(PosixSocket& socket) {
    if (!socket.mailbox) {
        return;
    }
    socket.readQueued = true;
    // Only the handle is captured, not the socket, so a closed socket's task finds nothing.
    socket.mailbox->PostTask([handle = socket.handle] { DeliverRead(handle); });
}

std::uint32_t Interest(const PosixSocket& socket) {
    if (socket.events == 0) {
        return 0;
    }
    // A connect in progress completes as writable, so only EPOLLOUT is asked for.
    if (socket.connecting) {
        return EPOLLOUT;
    }
    if (socket.listening) {
        return Selected(socket, FD_ACCEPT) && !socket.acceptPending ? std::uint32_t{EPOLLIN} : 0;
    }
    std::uint32_t want = 0;
    if (socket.IsStream()) {
        if (!socket.connected) {
            return 0;
        }
        // Streams keep reading ahead while FD_READ is pending, until eof or a full buffer; with
        // Room 0 and writeArmed, only EPOLLOUT is asked for.
        if (!socket.eof && socket.input.Room() > 0 && Selected(socket, FD_READ | FD_CLOSE)) {
            want |= EPOLLIN;
        }
    } else if (Selected(socket, FD_READ) && !socket.readPending && !socket.readQueued) {
        want |= EPOLLIN;
    }
    if (WriteDue(socket)) {
        want |= EPOLLOUT;
    }
    return want;
}

// Declared ahead because Watch's callback calls it.
void HandleReadiness(PosixSocket& socket, std::uint32_t ready);

void Watch(PosixSocket& socket, std::uint32_t want) {
    // An unchanged mask makes no call on the loop.
    if (want == socket.watched) {
        return;
    }
    // Once the loop is gone, nothing is registered and watched records nothing.
    if (!socket.mailbox || !socket.mailbox->LoopAlive()) {
        socket.watched = 0;
        return;
    }
    // The first call registers the callback and later calls only change the mask, even to 0.
    if (socket.watching) {
        socket.loop->ModifyFd(socket.fd.get(), want);
    } else {
        socket.loop->WatchFd(socket.fd.get(), want, [handle = socket.handle](std::uint32_t ready) {
            if (const auto found = FindSocket(handle)) {
                HandleReadiness(*found, ready);
            }
        });
        socket.watching = true;
    }
    socket.watched = want;
}

void HandleReadiness(PosixSocket& socket, std::uint32_t ready) {
    // Errors and hangup also fire FD_WRITE; clearing writeArmed allows one per arming.
    if (WriteDue(socket) && !socket.connecting && (ready & (EPOLLOUT | EPOLLERR | EPOLLHUP)) != 0) {
        socket.writeArmed = false;
        Post(socket, FD_WRITE, 0);
    }
    if (socket.connecting) {
        CheckConnect(socket);
    } else if (socket.listening) {
        // Readiness may be stale when a nested loop already accepted.
        if (Selected(socket, FD_ACCEPT) && !socket.acceptPending &&
            ReadyNow(socket.fd.get(), POLLIN)) {
            socket.acceptPending = true;
            Post(socket, FD_ACCEPT, 0);
        }
    } else if (socket.IsStream()) {
        if ((ready & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0 && !socket.eof &&
            socket.input.Room() > 0) {
            // One read ahead per wake-up; Reevaluate then queues FD_READ for the new bytes or
            // posts FD_CLOSE on eof.
            socket.ReadAhead();
        }
    } else if ((ready & (EPOLLIN | EPOLLERR)) != 0 && !socket.readPending && !socket.readQueued &&
               Selected(socket, FD_READ)) {
        QueueRead(socket);
    }
    // Run last, so the mask reflects the flags this call changed.
    Reevaluate(socket);
}

} // namespace

int Select(PosixSocket& socket, TWindow window, std::uint32_t msg, long events) {
    events &= kKnownEvents;
    // Notifications need a target; events 0 with window 0 only stops them.
    if (events != 0 && window == 0) {
        return Fail(WSAEINVAL);
    }
    // The descriptor becomes non-blocking even when events is 0.
    const int flags = ::fcntl(socket.fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return FailFromErrno();
    }
    socket.nonBlocking = true;
    // Moving to the current loop unwatches on the old one first; events 0 keeps the old binding.
    if (events != 0 && socket.loop != &EventLoop::Current()) {
        Detach(socket);
        socket.loop = &EventLoop::Current();
        socket.mailbox = socket.loop->Mailbox();
    }
    socket.window = window;
    socket.msg = msg;
    socket.events = events;
    // A new selection reports conditions that already hold.
    socket.readPending = false;
    socket.acceptPending = false;
    socket.closeSignalled = false;
    // Writable now means FD_WRITE, also when an earlier one was delivered while nobody
    // listened.
    if (Selected(socket, FD_WRITE) && !socket.connecting &&
        (socket.connected || !socket.IsStream())) {
        // Connecting sockets get their FD_WRITE from CheckConnect instead.
        socket.writeArmed = true;
    }
    Reevaluate(socket);
    return 0;
}

void Reevaluate(PosixSocket& socket) {
    if (socket.events != 0 && socket.IsStream() && socket.connected) {
        // Buffered bytes alone make FD_READ due, without waiting for new readiness.
        if (Selected(socket, FD_READ) && !socket.readPending && !socket.readQueued &&
            socket.input.Size() > 0) {
            QueueRead(socket);
        }
        // Queued behind the FD_READ of any data still buffered.
        if (socket.eof && Selected(socket, FD_CLOSE) && !socket.closeSignalled) {
            socket.closeSignalled = true;
            Post(socket, FD_CLOSE, socket.eofError);
        }
    }
    Watch(socket, Interest(socket));
}

void CheckConnect(PosixSocket& socket) {
    // Called on any readiness, so it waits until the descriptor is really writable.
    if (!socket.connecting || !ReadyNow(socket.fd.get(), POLLOUT)) {
        return;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connect's result; a failing getsockopt reports its own errno.
    if (::getsockopt(socket.fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    socket.connecting = false;
    socket.connected = error == 0;
    if (Selected(socket, FD_CONNECT)) {
        Post(socket, FD_CONNECT, ErrorFromErrno(error));
    }
    if (socket.connected) {
        // Just connected means writable: no need to wait for the loop.
        socket.writeArmed = !Selected(socket, FD_WRITE);
        if (!socket.writeArmed) {
            Post(socket, FD_WRITE, 0);
        }
    }
    Reevaluate(socket);
}

void Detach(PosixSocket& socket) {
    // The loop is called only while alive; the flags are reset either way.
    if (socket.watching && socket.mailbox && socket.mailbox->LoopAlive()) {
        socket.loop->UnwatchFd(socket.fd.get());
    }
    socket.watching = false;
    socket.watched = 0;
}

} // namespace corvex::net::posix
