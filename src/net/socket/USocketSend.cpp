// The send queue: Send, SendStr, TryToSend, Flush and the datagram SendTo.

#include "net/socket/USocket.h"

#include <algorithm>
#include <tuple>

namespace corvex::net {

// Queues every byte and tries to send them at once. The result is len, or 0 when len is negative,
// and never the count actually sent: what does not go out now stays queued for a later TryToSend.
int TCustomUSocket::Send(const void* data, int len) {
    if (state_ != wsConnected) {
        // Set so that ReportSocketError reports WSAENOTCONN.
        ws::WSASetLastError(WSAENOTCONN);
        ReportSocketError("Send");
        return -1;
    }
    // Cleared so that queueDrained_, after TryToSend, tells whether this call emptied the queue.
    queueDrained_ = false;
    const int result = len > 0 ? len : 0;
    QueueData(data, len);

    // Everything went out at once: OnDataSent follows from the loop, never from inside Send.
    if (TryToSend() && queueDrained_ && socketHandle_ != INVALID_SOCKET)
        PostToSelf(MsgSocketEvent, static_cast<std::uintptr_t>(socketHandle_), FD_WRITE);
    return result;
}

int TCustomUSocket::SendStr(const std::string& str) {
    if (str.empty())
        return 0;
    // Clamped, so a longer string sends only its first INT32_MAX bytes in this call.
    return Send(str.data(), static_cast<int>(std::min<std::size_t>(str.size(), INT32_MAX)));
}

void TCustomUSocket::QueueData(const void* data, int len) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (len > 0) {
        // A new block of sendBlockSize_ opens when the queue is empty or the last block is full;
        // Write returns how much fit, and the loop copies the rest into further blocks.
        if (sendQueue_.empty() || sendQueue_.back()->WritePos() >= sendQueue_.back()->Capacity())
            sendQueue_.push_back(std::make_unique<TBuffer>(sendBlockSize_));
        const int written = sendQueue_.back()->Write(bytes, len);
        bytes += written;
        len -= written;
    }
}

void TCustomUSocket::ClearSendQueue() {
    sendQueue_.clear();
}

// Sends block by block from the front of the queue. The result is false only when a handler or a
// failure ends the object; true also covers data left queued.
bool TCustomUSocket::TryToSend() {
    for (;;) {
        if (socketHandle_ == INVALID_SOCKET)
            return true;
        // A queue without blocks holds nothing unsent either.
        if (sendQueue_.empty()) {
            queueDrained_ = true;
            return true;
        }
        TBuffer& block = *sendQueue_.front();
        int len = 0;
        const std::uint8_t* data = block.Peek(len);
        if (len <= 0) {
            // The last block is kept, even when empty, for later writes; empty blocks ahead of it
            // are freed.
            if (sendQueue_.size() == 1) {
                queueDrained_ = true;
                return true;
            }
            sendQueue_.pop_front();
            continue;
        }
        const int sent = TransmitRaw(data, len);
        // Nothing went out, so the data stays queued.
        if (sent == 0)
            return true;
        if (sent < 0)
            return HandleSendFailure(ws::WSAGetLastError());
        // Taken out before OnSendData runs, so a Send from the handler never repeats bytes.
        block.Remove(sent);
        if (!Raise(OnSendData, sent))
            return false;
        // A partial send ends this round; the rest stays at the front of the block for a later
        // TryToSend.
        if (sent < len)
            return true;
    }
}

bool TCustomUSocket::HandleSendFailure(int code) {
    switch (code) {
    // These codes end the connection: the socket is closed, and DoSessionClosed runs with the code
    // only if the object survives Close.
    case WSAEINVAL:
    case WSAENOTSOCK:
    case WSAECONNABORTED:
    case WSAECONNRESET:
    case WSAENOTCONN:
        closedReported_ = true;
        return StaysAlive([this] { Close(); }) && DoSessionClosed(static_cast<std::uint16_t>(code));
    // The platform cannot take more now; the data stays queued.
    case WSAEWOULDBLOCK:
        return true;
    default:
        return StaysAlive([this] { ReportSocketError("TryToSend failed"); });
    }
}

int TCustomUSocket::TransmitRaw(const void* data, int len) {
    const auto* bytes = static_cast<const char*>(data);
    // On a datagram socket each send goes to remoteSockAddr_ as one datagram of at most one
    // block's unsent bytes.
    if (socketType_ == SOCK_DGRAM_)
        return ws::sendto(socketHandle_, bytes, len, sendFlags_, remoteSockAddr_.Record(),
                          remoteSockAddr_.RecordSize());
    return ws::send(socketHandle_, bytes, len, sendFlags_);
}

void TCustomUSocket::Flush() {
    // Stops when the queue is drained, the handle is gone, TryToSend reports the object ended, or
    // PumpOnce returns false.
    while (socketHandle_ != INVALID_SOCKET && !queueDrained_ && TryToSend() && PumpOnce(true)) {
        // Each round is the condition: send what goes, then let the loop run.
    }
}

int TCustomUSocket::SendTo(const SockAddrIn& dest, int destLen, const void* data, int len) {
    const int sent = ws::sendto(socketHandle_, static_cast<const char*>(data), len, sendFlags_,
                                reinterpret_cast<const SockAddr*>(&dest),
                                std::min(destLen, static_cast<int>(sizeof dest)));
    // Bypasses the queue: the caller gets sendto's result as it is, and OnSendData runs only when
    // bytes went out.
    if (sent > 0)
        std::ignore = Raise(OnSendData, sent);
    return sent;
}

TSocketSendFlags TCustomUSocket::SendFlags() const {
    // Any flag value other than MSG_OOB_ reads as wsSendNormal.
    return sendFlags_ == MSG_OOB_ ? wsSendUrgent : wsSendNormal;
}

void TCustomUSocket::SetSendFlags(TSocketSendFlags value) {
    switch (value) {
    case wsSendNormal:
        sendFlags_ = 0;
        return;
    case wsSendUrgent:
        sendFlags_ = MSG_OOB_;
        return;
    }
    // Reached only for a value outside the two known flags, and sendFlags_ is left unchanged.
    ReportError("Invalid SendFlags");
}

} // namespace corvex::net
