// The TLS layer: the handshake on the socket's own events, and records both ways for the
// layers above.

#include "net/tls/TlsUSocket.h"

#include "net/tls/TlsChannel.h"

#include <tuple>

namespace corvex::net {

TCustomTlsUSocket::TCustomTlsUSocket(void* owner) : TCustomSocksUSocket(owner) {}

// A session that is still handshaking, or has already failed, sends no goodbye.
TCustomTlsUSocket::~TCustomTlsUSocket() {
    // The close that follows no longer reaches this layer: the goodbye goes now.
    if (tlsState_ == tlsEstablished && socketHandle_ != INVALID_SOCKET)
        channel_->Bye();
}

void TCustomTlsUSocket::ResetDefaults() {
    TCustomSocksUSocket::ResetDefaults();
    ResetTlsDefaults();
}

// Reached through ResetDefaults, after which TlsStarted is false again. tlsFailure_ and tlsInfo_
// are left alone, so the last failure text survives the close; StartTls clears them.
void TCustomTlsUSocket::ResetTlsDefaults() {
    tlsState_ = tlsIdle;
    channel_.reset();
    sentDuringHandshake_.clear();
    offeringPlaintext_ = false;
    // A notice still queued finds no session and does nothing.
    tlsDueQueued_ = false;
}

void TCustomTlsUSocket::StartTls(const TlsClientSettings& settings) {
    // Any state but idle is refused, tlsFailed included, so only a reset allows a new session on
    // this socket.
    if (tlsState_ != tlsIdle) {
        ReportError("TLS already started");
        return;
    }
    // Not connected: the handshake callback hears WSAENOTCONN at once, and the state stays idle
    // with no channel.
    if (State() != wsConnected) {
        std::ignore = Raise(OnTlsHandshakeDone, static_cast<std::uint16_t>(WSAENOTCONN),
                            SocketErrorDesc(WSAENOTCONN));
        return;
    }
    tlsInfo_ = TlsSessionInfo{};
    tlsFailure_.clear();
    // The transport calls the Socks layer's raw calls directly. This class's own RecvRaw and
    // TransmitRaw route back into the channel once the state leaves idle, and calling them here
    // would recurse.
    tls::TlsTransport transport{[this](void* buffer, int size, int& error) {
                                    const int received =
                                        TCustomSocksUSocket::RecvRaw(buffer, size, 0);
                                    if (received < 0)
                                        error = ws::WSAGetLastError();
                                    return received;
                                },
                                [this](const void* data, int len, int& error) {
                                    const int sent = TCustomSocksUSocket::TransmitRaw(data, len);
                                    if (sent < 0)
                                        error = ws::WSAGetLastError();
                                    return sent;
                                }};
    tls::TlsFailure failure;
    channel_ = tls::TlsChannel::Create(settings, std::move(transport), failure);
    // Set before the null check, so a failed Create still passes through HandshakeFailed with its
    // code. From here on, Send queues and reads answer WSAEWOULDBLOCK.
    tlsState_ = tlsHandshaking;
    if (!channel_) {
        std::ignore = HandshakeFailed(failure);
        return;
    }
    std::ignore = ContinueHandshake();
}

bool TCustomTlsUSocket::TlsStarted() const {
    return tlsState_ != tlsIdle;
}

bool TCustomTlsUSocket::ContinueHandshake() {
    // Again leaves the handshake waiting on the transport; the next read notification
    // (HandleTlsData) or write notification (DoDataSent) resumes it.
    switch (channel_->Handshake()) {
    case tls::TlsStep::Again:
        return true;
    case tls::TlsStep::Failed:
        return HandshakeFailed(channel_->Failure());
    case tls::TlsStep::Done:
        break;
    }
    return HandshakeSucceeded();
}

bool TCustomTlsUSocket::HandshakeSucceeded() {
    tlsState_ = tlsEstablished;
    tlsInfo_ = channel_->Settled();
    // The callback runs before queued data goes out. If its handler closed or failed the session,
    // the state check below keeps the queued bytes from being sent.
    if (!Raise(OnTlsHandshakeDone, std::uint16_t{0}, std::string()))
        return false;
    if (tlsState_ != tlsEstablished || sentDuringHandshake_.empty())
        return true;
    // Moved to a local because a reset during the send clears sentDuringHandshake_, and the bytes
    // being passed on must outlive that. The clear makes the moved-from vector empty for certain.
    const std::vector<std::uint8_t> waiting = std::move(sentDuringHandshake_);
    sentDuringHandshake_.clear();
    return StaysAlive(
        [&] { TCustomSocksUSocket::Send(waiting.data(), static_cast<int>(waiting.size())); });
}

bool TCustomTlsUSocket::HandshakeFailed(const tls::TlsFailure& failure) {
    tlsState_ = tlsFailed;
    tlsFailure_ = failure.reason;
    // Platform codes such as 10054, and TLS codes from TlsErrorBase up, fit in 16 bits.
    const auto code = static_cast<std::uint16_t>(failure.code);
    if (!Raise(OnTlsHandshakeDone, code, failure.reason))
        return false;
    return TerminateSession(true, code);
}

bool TCustomTlsUSocket::SessionFailed() {
    // Copied because TerminateSession may reset the socket, and that destroys channel_ and its
    // failure.
    const tls::TlsFailure failure = channel_->Failure();
    tlsState_ = tlsFailed;
    tlsFailure_ = failure.reason;
    return TerminateSession(true, static_cast<std::uint16_t>(failure.code));
}

TDataOffer TCustomTlsUSocket::HandleTlsData(std::uint16_t error) {
    switch (tlsState_) {
    case tlsHandshaking:
        return TakenUnlessGone(ContinueHandshake());
    case tlsEstablished:
        break;
    default:
        return TDataOffer::Unheard;
    }
    // Fill decrypts a record only when nothing is held, so leftovers are offered before more is
    // read.
    if (channel_->Fill() == tls::TlsRead::Failed)
        return TakenUnlessGone(SessionFailed());
    // Part of a record, or the peer's end of the session: nothing to read yet.
    if (channel_->Held() == 0)
        return TDataOffer::Taken;
    return OfferPlaintext(error);
}

TDataOffer TCustomTlsUSocket::OfferPlaintext(std::uint16_t error) {
    // While set, ReadPlaintext posts no MsgTlsDue, because this loop offers the leftovers itself.
    offeringPlaintext_ = true;
    bool progress = false;
    for (;;) {
        // Compared with Delivered after the offer, to learn whether the reader took anything. For
        // example, if 100 bytes are held and the reader takes 40, Delivered grows and 60 remain,
        // so the loop offers them again.
        const std::uint64_t before = channel_->Delivered();
        const TDataOffer offer = TCustomSocksUSocket::DoDataAvailable(error);
        // The socket is gone: no member may be touched.
        if (offer == TDataOffer::Gone)
            return offer;
        if (tlsState_ != tlsEstablished)
            return TDataOffer::Taken;
        if (channel_->Failed()) {
            offeringPlaintext_ = false;
            return TakenUnlessGone(SessionFailed());
        }
        if (offer == TDataOffer::Unheard) {
            // Nobody listens: the record's plaintext goes as unheard bytes go.
            channel_->DropHeld();
            break;
        }
        // A reader that took nothing ends the loop; offering the same bytes again would spin.
        progress = channel_->Delivered() != before;
        if (!progress || channel_->Held() == 0 || ComponentOptions().Contains(wsoNoReceiveLoop))
            break;
    }
    offeringPlaintext_ = false;
    // What a reader left is offered again from the loop; a reader that took nothing hears of
    // it with the next arrival.
    if (progress && channel_->Held() > 0)
        QueueTlsDue();
    return TDataOffer::Taken;
}

int TCustomTlsUSocket::ReadPlaintext(void* buffer, int size, int flags) {
    if (tlsState_ != tlsEstablished) {
        ws::WSASetLastError(tlsState_ == tlsHandshaking ? WSAEWOULDBLOCK : WSAECONNABORTED);
        return -1;
    }
    // With MSG_PEEK the bytes stay held and Delivered does not move.
    const tls::TlsRead read = channel_->Read(buffer, size, (flags & MSG_PEEK_) != 0);
    switch (read.kind) {
    case tls::TlsRead::Data:
        // Called outside the offering loop with bytes left over: a posted notice offers them
        // later.
        if (!offeringPlaintext_ && channel_->Held() > 0)
            QueueTlsDue();
        return read.count;
    case tls::TlsRead::End:
        // The peer's orderly end reads as 0, as a plain recv reports a closed connection.
        return 0;
    case tls::TlsRead::Again:
        ws::WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    case tls::TlsRead::Failed:
        break;
    }
    // The session ends from the loop, not inside the reader's call.
    QueueTlsDue();
    ws::WSASetLastError(WSAECONNABORTED);
    return -1;
}

int TCustomTlsUSocket::WriteEncrypted(const void* data, int len) {
    // Nothing is taken and no error is set while the handshake runs.
    if (tlsState_ == tlsHandshaking)
        return 0;
    if (tlsState_ == tlsEstablished) {
        const int taken = channel_->Write(data, len);
        if (taken > 0)
            return taken;
        if (taken == 0) {
            ws::WSASetLastError(WSAEWOULDBLOCK);
            return -1;
        }
        tlsState_ = tlsFailed;
        tlsFailure_ = channel_->Failure().reason;
    }
    // The sender closes the session: with the platform's code when the connection failed.
    const int code = channel_ ? channel_->Failure().code : 0;
    // For example, a transport failure of 10054 is reported as is, while a TLS code of
    // TlsErrorBase or more becomes WSAECONNABORTED. With no channel (a failed Create) the code is
    // 0, which also gives WSAECONNABORTED.
    ws::WSASetLastError(code > 0 && code < TlsErrorBase ? code : WSAECONNABORTED);
    return -1;
}

int TCustomTlsUSocket::Send(const void* data, int len) {
    if (tlsState_ != tlsHandshaking)
        return TCustomSocksUSocket::Send(data, len);
    // The bytes are copied and reported as all taken; HandshakeSucceeded sends them once the
    // session is up.
    if (len <= 0)
        return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    sentDuringHandshake_.insert(sentDuringHandshake_.end(), bytes, bytes + len);
    return len;
}

bool TCustomTlsUSocket::DoDataSent(std::uint16_t error) {
    if (tlsState_ == tlsHandshaking)
        return ContinueHandshake();
    return TCustomSocksUSocket::DoDataSent(error);
}

int TCustomTlsUSocket::RcvdCount() {
    if (tlsState_ == tlsIdle)
        return TCustomSocksUSocket::RcvdCount();
    if (tlsState_ != tlsEstablished)
        return 0;
    // Decrypts at most one record, so the count is plaintext held, never the raw bytes waiting on
    // the socket. A failure here ends the session later from the loop.
    if (channel_->Fill() == tls::TlsRead::Failed)
        QueueTlsDue();
    return channel_->Held();
}

void TCustomTlsUSocket::Shutdown(int how) {
    // The goodbye goes out before the layer below shuts the send side.
    if (tlsState_ == tlsEstablished && (how == SD_SEND || how == SD_BOTH))
        channel_->Bye();
    TCustomSocksUSocket::Shutdown(how);
}

void TCustomTlsUSocket::Resume() {
    TCustomSocksUSocket::Resume();
    // Plaintext held while paused gets a notice, since no new arrival may come to announce it.
    if (tlsState_ == tlsEstablished && channel_->Held() > 0)
        QueueTlsDue();
}

void TCustomTlsUSocket::QueueTlsDue() {
    if (tlsDueQueued_)
        return;
    // Only one MsgTlsDue is in flight at a time; HandleTlsDue or a reset clears the flag.
    tlsDueQueued_ = true;
    PostToSelf(MsgTlsDue);
}

void TCustomTlsUSocket::DispatchLayerMessage(Message& msg) {
    if (msg.msg == MsgTlsDue)
        HandleTlsDue();
}

void TCustomTlsUSocket::HandleTlsDue() {
    // Cleared first, so a reader that leaves bytes during this delivery can post again.
    tlsDueQueued_ = false;
    if (tlsState_ != tlsEstablished)
        return;
    if (channel_->Failed()) {
        std::ignore = SessionFailed();
        return;
    }
    // Nothing held, or the socket is closed: no notification to make.
    if (channel_->Held() == 0 || socketHandle_ == INVALID_SOCKET)
        return;
    // Delivered as the platform delivers a data notification, with everything it brings.
    Message readable{MsgSocketEvent, static_cast<std::uintptr_t>(socketHandle_), FD_READ, 0};
    // Sent synchronously through the same read path as a real event. Because plaintext is held,
    // Fill decrypts nothing and the bytes go straight to OfferPlaintext.
    EventLoop::Current().Send(NotifyWindow(), readable);
}

} // namespace corvex::net
