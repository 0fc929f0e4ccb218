// The receive loop and the reads: Receive, ReceiveStr, RcvdCount, ReceiveFrom.

#include "net/base/DebugLog.h"
#include "net/socket/USocket.h"

namespace corvex::net {

namespace {
// Bytes dropped per DiscardPending call; a larger unread backlog takes further passes.
constexpr int DiscardChunk = 1024;
constexpr int ReceiveStrDefault = 255;
} // namespace

// Offers data to the handler pass after pass. It stops when the object is gone, wsoNoReceiveLoop
// is set, an error is recorded, the handle changes, nothing more waits, or bytesTaken_ has grown
// by limit since the loop began. The result is StaysAlive's.
bool TCustomUSocket::ReceiveLoop(std::uint16_t error, TUSocketOptions options,
                                 std::uint32_t limit) {
    // Captured so the loop stops if a handler closes this socket and opens a new handle.
    const TSocket socket = socketHandle_;
    const std::uint32_t takenBefore = bytesTaken_;
    const auto anotherPass = [&] {
        return !options.Contains(wsoNoReceiveLoop) && lastError_ == 0 && socketHandle_ == socket &&
               MoreWaiting(takenBefore, limit);
    };
    return StaysAlive([&] {
        // Whatever a handler throws here ends the loop and goes no further.
        try {
            while (OfferData(error) && anotherPass()) {
                // Each pass is the condition: a notification, then whether another follows.
            }
        } catch (...) {
            DebugLogCurrentException("TCustomUSocket::ReceiveLoop");
        }
    });
}

bool TCustomUSocket::OfferData(std::uint16_t error) {
    // Cleared so any error MoreWaiting sees belongs to this pass.
    lastError_ = 0;
    const TDataOffer offer = DoDataAvailable(error);
    // Nobody read the data, so some of it is dropped; otherwise the pending count stays non-zero
    // and the next pass offers the same bytes again.
    if (offer == TDataOffer::Unheard)
        DiscardPending();
    return offer != TDataOffer::Gone;
}

bool TCustomUSocket::MoreWaiting(std::uint32_t takenBefore, std::uint32_t limit) {
    std::uint32_t pending = 0;
    if (ws::ioctlsocket(socketHandle_, FIONREAD_, &pending) == SOCKET_ERROR) {
        lastError_ = ws::WSAGetLastError();
        return false;
    }
    // Unsigned subtraction counts the bytes taken since the loop began even across wrap-around,
    // e.g. takenBefore 4294967290 and bytesTaken_ 10 give 16.
    return pending != 0 && bytesTaken_ - takenBefore < limit;
}

void TCustomUSocket::DiscardPending() {
    char scratch[DiscardChunk];
    if (RecvRaw(scratch, sizeof scratch, 0) != SOCKET_ERROR)
        return;
    const int code = ws::WSAGetLastError();
    // WSAEWOULDBLOCK only means nothing was left to drop, so it is not kept as an error.
    lastError_ = code == WSAEWOULDBLOCK ? 0 : code;
}

int TCustomUSocket::Receive(void* buffer, int size) {
    const int received = RecvRaw(buffer, size, 0);
    // Only successful reads add to readCount_; a failed read records lastError_ instead.
    if (received < 0)
        lastError_ = ws::WSAGetLastError();
    else
        readCount_ += static_cast<std::uint32_t>(received);
    return received;
}

std::string TCustomUSocket::ReceiveStr() {
    int size = RcvdCount();
    if (size < 0)
        return {};
    // A pending count of 0 still attempts a read of up to 255 bytes.
    if (size == 0)
        size = ReceiveStrDefault;
    std::string text(static_cast<std::size_t>(size), '\0');
    const int received = Receive(text.data(), size);
    // Both 0 from the read and an error give an empty string, so the string alone does not tell
    // them apart.
    if (received < 1)
        return {};
    text.resize(static_cast<std::size_t>(received));
    return text;
}

int TCustomUSocket::RcvdCount() {
    std::uint32_t pending = 0;
    if (ws::ioctlsocket(socketHandle_, FIONREAD_, &pending) == SOCKET_ERROR) {
        ReportSocketError("ioctlSocket");
        return -1;
    }
    return static_cast<int>(pending);
}

int TCustomUSocket::RecvFromRaw(void* buffer, int size, int flags, SockAddrIn& from, int& fromLen) {
    return ws::recvfrom(socketHandle_, static_cast<char*>(buffer), size, flags,
                        reinterpret_cast<SockAddr*>(&from), &fromLen);
}

int TCustomUSocket::ReceiveFrom(void* buffer, int size, SockAddrIn& from, int& fromLen) {
    // Clamped so recvfrom never writes past from, however large the caller's length.
    if (fromLen > static_cast<int>(sizeof from))
        fromLen = sizeof from;
    const int received = RecvFromRaw(buffer, size, 0, from, fromLen);
    if (received < 0)
        lastError_ = ws::WSAGetLastError();
    else
        readCount_ += static_cast<std::uint32_t>(received);
    return received;
}

} // namespace corvex::net
