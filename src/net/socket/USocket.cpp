// Construction, destruction, message dispatch, state, closing and message pumping.

#include "net/socket/USocket.h"

#include "net/base/DebugLog.h"

#include <chrono>
#include <cstdint>
#include <tuple>

namespace corvex::net {

namespace {
// How long a waiting pump (Flush, WaitUntilClosed) sleeps in the loop before looking again.
constexpr std::chrono::milliseconds WaitingPumpSlice{100};
// What one data notification may take before the loop gets its turn again: a peer that
// never pauses must not keep timers, posted messages and other sockets waiting. The bytes
// left waiting bring a new notification on the loop's next pass.
constexpr std::uint32_t ReceiveSlice = 256 * 1024;
} // namespace

// The socket is tied to the creating thread's event loop, and life_ is the token Watch observes,
// which expires when the destructor frees it. A target of 0 means creation failed, and
// ResetDefaults here runs only this class's version.
TCustomUSocket::TCustomUSocket(void* owner)
    : owner_(owner), loop_(EventLoop::Current()), life_(std::make_shared<const int>(0)),
      lookupBuffer_(1025) {
    notifyWindow_ = loop_.CreateTarget([this](Message& msg) { DispatchSocketMessage(msg); });
    if (notifyWindow_ == 0)
        throw ESocketException("Cannot create a hidden window for TUSocket");
    ResetDefaults();
    IncrementSocketInstanceCount();
}

TCustomUSocket::~TCustomUSocket() {
    // This is set first so that TerminateSession stops lingering instead of pumping the loop and
    // skips the closed event.
    destroying_ = true;
    // Exceptions from the lookup cancel and from closing are logged and never leave the
    // destructor.
    try {
        CancelDnsLookup();
    } catch (...) {
        DebugLogCurrentException("~TCustomUSocket, CancelDnsLookup");
    }
    if (state_ != wsClosed) {
        try {
            TCustomUSocket::Close();
        } catch (...) {
            DebugLogCurrentException("~TCustomUSocket, Close");
        }
    }
    // Releases any handle still open, without reporting.
    ReleaseHandleQuietly();
    DecrementSocketInstanceCount();
    ClearSendQueue();
    loop_.DestroyTarget(notifyWindow_);
}

void TCustomUSocket::ReleaseHandleQuietly() {
    if (socketHandle_ == INVALID_SOCKET)
        return;
    try {
        ws::closesocket(socketHandle_);
    } catch (...) {
        DebugLogCurrentException("TCustomUSocket::ReleaseHandleQuietly, closesocket");
    }
    socketHandle_ = INVALID_SOCKET;
}

void TCustomUSocket::ResetDefaults() {
    remoteSockAddr_ = SocketAddress{};
    addrSet_ = addrValid_ = false;
    portSet_ = portValid_ = false;
    protoValid_ = localPortValid_ = false;
    protoSet_ = true;
    protoNumber_ = IPPROTO_TCP_;
    proto_ = "tcp";
    socketType_ = SOCK_STREAM_;
    // Moved in whole: GCC 12 warns falsely (-Wrestrict) when a one-character literal is
    // assigned to a std::string.
    localPort_ = std::string("0");
    localAddr_ = "0.0.0.0";
    lingerOnOff_ = wsLingerOn;
    lingerTimeout_ = 0;
    socketHandle_ = INVALID_SOCKET;
    eventMask_ = 0;
    state_ = wsClosed;
    queueDrained_ = true;
    paused_ = false;
    readCount_ = 0;
    closedReported_ = false;
    flushTimeout_ = 60;
}

void TCustomUSocket::PostToSelf(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    loop_.Post(notifyWindow_, Message{msg, wParam, lParam, 0});
}

void TCustomUSocket::DispatchSocketMessage(Message& msg) {
    // Taken before dispatch because a handler may destroy the socket; an exception reaches
    // HandleBgException only while the socket still exists.
    const auto alive = Watch();
    try {
        switch (msg.msg) {
        case MsgSocketEvent:
            // lParam holds the event bits in its low 16 bits and the error in its high 16 bits: (5
            // << 16) | FD_READ gives FD_READ with error 5.
            HandleSocketEvent(static_cast<TSocket>(msg.wParam),
                              static_cast<int>(msg.lParam & 0xFFFF),
                              static_cast<std::uint16_t>((msg.lParam >> 16) & 0xFFFF));
            break;
        case MsgLookupByName:
            HandleLookupByName(msg);
            break;
        case MsgLookupByAddr:
            HandleLookupByAddr(msg);
            break;
        case MsgCloseLater:
            Close();
            break;
        case MsgFreeLater:
            delete this;
            break;
        case MsgTestException:
            throw ESocketException("Test exception in USocket");
        default:
            DispatchLayerMessage(msg);
            break;
        }
    } catch (const std::exception& e) {
        if (!alive.expired())
            HandleBgException(e);
    }
}

void TCustomUSocket::HandleSocketEvent(TSocket socket, int events, std::uint16_t error) {
    // Notifications for a handle that has since been closed or replaced, and those arriving while
    // paused, are dropped.
    if (socket == INVALID_SOCKET || socket != socketHandle_ || paused_)
        return;
    // A handler may close (or destroy) the socket; the rest of the message is then stale.
    const auto serving = [this, socket](bool alive) { return alive && socketHandle_ == socket; };
    // Moves to wsConnected and raises the connected event, and stops if either handler closes or
    // destroys the socket.
    const auto connected = [&] {
        return serving(SetState(wsConnected)) && serving(DoSessionConnected(error));
    };

    if ((events & FD_CONNECT) && state_ != wsConnected) {
        if (!connected())
            return;
        // A failed connect is still reported as connected first, then closed unless a handler
        // already closed it.
        if (error != 0 && state_ != wsClosed) {
            Close();
            return;
        }
    }
    if (events & FD_READ) {
        // Data that arrives before the connect notification has been handled promotes the socket
        // to connected first.
        if (state_ != wsConnected && !connected())
            return;
        // At most ReceiveSlice, 256 KiB, is taken per notification.
        if (!serving(ReceiveLoop(error, componentOptions_, ReceiveSlice)))
            return;
    }
    if (events & FD_WRITE) {
        if (!serving(TryToSend()))
            return;
        // The sent event fires only once TryToSend has emptied the whole queue.
        if (queueDrained_ && !serving(DoDataSent(error)))
            return;
    }
    if ((events & FD_ACCEPT) && !serving(Raise(OnSessionAvailable, error)))
        return;
    if ((events & FD_CLOSE) && state_ != wsConnecting) {
        // Everything still waiting goes out before the close is reported.
        if (!serving(ReceiveLoop(0, componentOptions_.Without(wsoNoReceiveLoop), UINT32_MAX)))
            return;
        // closedReported_ keeps the closed event to one per session, shared with TerminateSession.
        if (!closedReported_) {
            closedReported_ = true;
            if (!serving(DoSessionClosed(error)))
                return;
        }
        if (state_ != wsClosed)
            Close();
    }
}

bool TCustomUSocket::SetState(TSocketState newState) {
    const TSocketState oldState = state_;
    // The state changes before the event is raised, so handlers already see the new one.
    state_ = newState;
    return Raise(OnChangeState, oldState, newState);
}

bool TCustomUSocket::TerminateSession(bool sendShutdown, std::uint16_t error) {
    if (socketHandle_ == INVALID_SOCKET) {
        if (state_ == wsClosed)
            return true;
        if (!SetState(wsClosed))
            return false;
        ResetDefaults();
        return true;
    }
    if (state_ == wsClosed)
        return true;
    if (sendShutdown)
        Shutdown(SD_SEND);

    // closesocket is retried until it succeeds or fails with anything other than WSAEWOULDBLOCK;
    // the handle is read afresh on each pass.
    for (;;) {
        const TSocket socket = socketHandle_;
        if (ws::closesocket(socket) != SOCKET_ERROR)
            break;
        lastError_ = ws::WSAGetLastError();
        if (lastError_ == WSAEWOULDBLOCK) {
            // No handler may run on a socket being destroyed: the system finishes in the
            // background instead.
            if (destroying_ && StopLingering(socket))
                continue;
            // The platform waits for the peer (the linger time); the loop goes on meanwhile.
            if (!PumpOnce(true))
                return false;
            // A handler run by the pump closed or replaced the handle, so there is no session left
            // here to end.
            if (socketHandle_ != socket)
                return true;
            continue;
        }
        // Any other failure forgets the handle. WSANOTINITIALISED counts as closed, and every
        // other code is reported instead of going through the steps below.
        socketHandle_ = INVALID_SOCKET;
        if (lastError_ == WSANOTINITIALISED)
            break;
        return StaysAlive([this] { ReportSocketError("Disconnect (closesocket)"); });
    }
    socketHandle_ = INVALID_SOCKET;
    if (!SetState(wsClosed))
        return false;
    // No handler may run during destruction, so the closed event is skipped then.
    if (!destroying_ && !closedReported_) {
        closedReported_ = true;
        if (!DoSessionClosed(error))
            return false;
    }
    try {
        ResetDefaults();
    } catch (...) {
        DebugLogCurrentException("TCustomUSocket::TerminateSession, ResetDefaults");
    }
    return true;
}

bool TCustomUSocket::StopLingering(TSocket socket) {
    const Linger off{};
    return ws::setsockopt(socket, SOL_SOCKET_, SO_LINGER_, reinterpret_cast<const char*>(&off),
                          sizeof off) != SOCKET_ERROR;
}

void TCustomUSocket::Close() {
    std::ignore = TerminateSession(true, 0);
}

void TCustomUSocket::Abort() {
    // Cancels lookups and drops queued bytes. A connected TCP socket then gets linger switched off
    // and is closed without a send shutdown, and each step stops if the socket is destroyed.
    if (!StaysAlive([this] { CancelDnsLookup(); }))
        return;
    ClearSendQueue();
    if (state_ == wsConnected && protoNumber_ == IPPROTO_TCP_) {
        lingerOnOff_ = wsLingerOff;
        if (!StaysAlive([this] { ApplyLinger(); }))
            return;
    }
    std::ignore = TerminateSession(false, 0);
}

void TCustomUSocket::Shutdown(int how) {
    if (socketHandle_ != INVALID_SOCKET)
        ws::shutdown(socketHandle_, how);
}

void TCustomUSocket::CloseLater() {
    // Posted so that the close runs after the current handler returns.
    PostToSelf(MsgCloseLater);
}

void TCustomUSocket::FreeLater() {
    PostToSelf(MsgFreeLater);
}

void TCustomUSocket::Pause() {
    paused_ = true;
    // A mask of 0 stops notifications; Resume selects eventMask_ again.
    ws::WSAAsyncSelect(socketHandle_, notifyWindow_, 0, 0);
}

void TCustomUSocket::Resume() {
    paused_ = false;
    ws::WSAAsyncSelect(socketHandle_, notifyWindow_, MsgSocketEvent, eventMask_);
}

void TCustomUSocket::PumpMessages() {
    std::ignore = PumpOnce(false);
}

// The waiting variant sleeps in the loop until work arrives instead of spinning, which is
// what the component's own waits (Flush, WaitUntilClosed) use.
bool TCustomUSocket::PumpOnce(bool wait) {
    EventLoop& loop = loop_;
    const bool alive = StaysAlive([&] {
        if (wait)
            loop.RunOnce(WaitingPumpSlice);
        else
            loop.RunPending();
    });
    if (!alive)
        return false;
    // When MultiThreaded, a quit request met here is taken off the loop and recorded in quitSeen_
    // for the owner.
    if (multiThreaded_ && loop.QuitRequested()) {
        loop.ClearQuit();
        quitSeen_ = true;
    }
    return true;
}

void TCustomUSocket::WaitUntilClosed() {
    // Each pass sleeps in the loop for up to 100 ms, offers any waiting data, then probes with an
    // empty read. A failed count query, or a probe result of 0 or less with any error other than
    // WSAEWOULDBLOCK, ends the wait.
    while (socketHandle_ != INVALID_SOCKET && state_ != wsClosed) {
        if (!PumpOnce(true))
            return;
        std::uint32_t pending = 0;
        if (ws::ioctlsocket(socketHandle_, FIONREAD_, &pending) == SOCKET_ERROR)
            return;
        if (pending > 0 && DoDataAvailable(0) == TDataOffer::Gone)
            return;
        char probe = 0;
        if (ws::recv(socketHandle_, &probe, 0, 0) <= 0) {
            lastError_ = ws::WSAGetLastError();
            if (lastError_ != WSAEWOULDBLOCK)
                return;
        }
        if (!StaysAlive([this] { PumpMessages(); }))
            return;
    }
}

} // namespace corvex::net
