// Line mode: gathering received bytes into lines, echo and editing, the line limit, and
// serving held bytes to the reads.

#include "net/line/LineUSocket.h"

#include "net/line/LineEdit.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace corvex::net {

namespace {

// Bytes asked for when the platform reports none waiting.
constexpr int DefaultRead = 255;

int CountAsInt(std::size_t count) {
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

// Clears a flag when the scope ends, unless the socket it belongs to is gone by then.
class FlagScope {
public:
    FlagScope(bool& flag, std::weak_ptr<const int> alive) : flag_(flag), alive_(std::move(alive)) {
        flag_ = true;
    }
    ~FlagScope() {
        if (!alive_.expired())
            flag_ = false;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    std::weak_ptr<const int> alive_;
};

} // namespace

TCustomLineUSocket::TCustomLineUSocket(void* owner) : TCustomTlsUSocket(owner) {}

void TCustomLineUSocket::SetLineMode(bool value) {
    if (value != lineMode_) {
        lineMode_ = value;
        lineSearchFrom_ = 0;
    }
    // Held bytes are offered again under the mode now in force, changed or not.
    if (lineBuffer_.Count() > 0 || lineLength_ > 0)
        PostToSelf(MsgLinePending);
}

void TCustomLineUSocket::DispatchLayerMessage(Message& msg) {
    if (msg.msg == MsgLinePending)
        OfferHeldBytes();
    else
        TCustomTlsUSocket::DispatchLayerMessage(msg);
}

// Offers the held bytes under the current mode until they are gone or a pass takes nothing
// (no complete line and nothing more to read, or no handler that reads).
void TCustomLineUSocket::OfferHeldBytes() {
    const auto progress = [this] {
        return std::make_tuple(ReadCount(), lineBuffer_.Count(), lineLength_, lineMode_);
    };
    while (lineBuffer_.Count() > 0) {
        const auto before = progress();
        if (DoDataAvailable(0) == TDataOffer::Gone || progress() == before)
            return;
    }
}

void TCustomLineUSocket::ResetDefaults() {
    TCustomTlsUSocket::ResetDefaults();
    ReleaseLineBuffer();
}

void TCustomLineUSocket::ReleaseLineBuffer() {
    lineBuffer_.Release();
    lineLength_ = 0;
    lineSearchFrom_ = 0;
}

TDataOffer TCustomLineUSocket::DoDataAvailable(std::uint16_t error) {
    if (!LineModeActive() || SocksNegotiating() || TlsHandshaking())
        return TCustomTlsUSocket::DoDataAvailable(error);
    return GatherLines();
}

TDataOffer TCustomLineUSocket::GatherLines() {
    const auto echoes = ReadIntoLineBuffer();
    if (echoes && !EchoReceived(*echoes))
        return TDataOffer::Gone;
    // A handler that pumps messages while it reads a line only adds bytes behind it; the
    // delivery under way hands them out afterwards.
    if (delivering_)
        return TDataOffer::Taken;
    return TakenUnlessGone(DeliverLines() && (!echoes || CheckLineLimit()));
}

std::optional<std::vector<std::string>> TCustomLineUSocket::ReadIntoLineBuffer() {
    int waiting = TCustomTlsUSocket::RcvdCount();
    if (waiting < 0)
        return std::nullopt;
    if (waiting == 0)
        waiting = DefaultRead;
    const std::size_t held = lineBuffer_.Count();
    // Read below this class: the bytes come from the proxy's leftover or the platform, never
    // from the line being handed out. The application's own reads are what ReadCount counts.
    const int received = TCustomTlsUSocket::RecvRaw(
        lineBuffer_.Reserve(static_cast<std::size_t>(waiting)), waiting, 0);
    if (received < 0)
        lastError_ = ws::WSAGetLastError();
    if (received <= 0)
        return std::nullopt;
    lineBuffer_.Commit(static_cast<std::size_t>(received));

    std::size_t keep = held;
    std::vector<std::string> echoes;
    if (lineEdit_) {
        const std::string_view all = lineBuffer_.View();
        // The line being handed out, if any, is beyond the reach of backspace.
        EditedLine edited = EditLine(all.substr(0, held), all.substr(held),
                                     static_cast<std::size_t>(lineLength_), lineEnd_, lineEcho_);
        keep = edited.keep;
        lineBuffer_.ReplaceFrom(keep, edited.tail);
        echoes = std::move(edited.echoes);
    } else if (lineEcho_) {
        echoes.emplace_back(lineBuffer_.View().substr(held));
    }
    // A line end split between two reads is found.
    const std::size_t endLength = lineEnd_.size();
    lineSearchFrom_ = std::min(lineSearchFrom_, keep > endLength ? keep - endLength : 0);
    return echoes;
}

bool TCustomLineUSocket::EchoReceived(const std::vector<std::string>& echoes) {
    for (const std::string& piece : echoes) {
        if (State() != wsConnected)
            return true;
        if (!StaysAlive([&] { SendStr(piece); }))
            return false;
    }
    return true;
}

bool TCustomLineUSocket::DeliverLines() {
    const FlagScope delivering(delivering_, Watch());
    for (;;) {
        if (lineLength_ == 0) {
            const std::size_t end = lineBuffer_.Find(lineEnd_, lineSearchFrom_);
            if (end == std::string_view::npos) {
                const std::size_t count = lineBuffer_.Count();
                lineSearchFrom_ = count > lineEnd_.size() ? count - lineEnd_.size() : 0;
                return true;
            }
            lineLength_ = CountAsInt(end + lineEnd_.size());
        }
        if (!OfferLine())
            return false;
        if (lineLength_ > 0 || !LineModeActive())
            return true;
        lineSearchFrom_ = 0;
    }
}

bool TCustomLineUSocket::OfferLine() {
    while (LineModeActive() && lineLength_ > 0) {
        const int before = lineLength_;
        // Straight to the application: the layers below hand out bytes, not lines.
        const TDataOffer offer = TCustomUSocket::DoDataAvailable(0);
        if (offer == TDataOffer::Gone)
            return false;
        if (offer == TDataOffer::Unheard) {
            // Nobody listens: the line is dropped.
            lineBuffer_.Drop(static_cast<std::size_t>(lineLength_));
            lineLength_ = 0;
        } else if (lineLength_ == before) {
            // The handler took nothing; the line stays pending and is offered again with
            // the next arrival.
            break;
        }
    }
    // Line mode ended in the middle of a line: the rest of it is plain data now.
    if (!LineModeActive())
        lineLength_ = 0;
    return true;
}

std::size_t TCustomLineUSocket::PartialLineStart() const {
    // Without a pending line, the lines held have all been handed out.
    if (lineLength_ == 0)
        return 0;
    const auto pending = static_cast<std::size_t>(lineLength_);
    const std::size_t lastEnd = lineBuffer_.View().substr(pending).rfind(lineEnd_);
    return lastEnd == std::string_view::npos ? pending : pending + lastEnd + lineEnd_.size();
}

bool TCustomLineUSocket::CheckLineLimit() {
    if (!LineModeActive() || lineLimit_ <= 0)
        return true;
    const std::size_t partial = lineBuffer_.Count() - PartialLineStart();
    if (partial <= static_cast<std::size_t>(lineLimit_))
        return true;
    {
        const FlagScope clearing(lineClearData_, Watch());
        if (!Raise(OnLineLimitExceeded, CountAsInt(partial), lineClearData_))
            return false;
        if (!lineClearData_)
            return true;
    }
    // The line without its end goes; a pending line and the complete lines behind it stay.
    const std::size_t held = lineBuffer_.Count();
    const std::size_t keep =
        std::max(held >= partial ? held - partial : 0, static_cast<std::size_t>(lineLength_));
    lineBuffer_.ReplaceFrom(keep, {});
    lineSearchFrom_ = 0;
    return true;
}

bool TCustomLineUSocket::DoSessionClosed(std::uint16_t error) {
    // Whatever is held, normally a last line without its line end, is handed out once;
    // not when the close comes from OnLineLimitExceeded or from inside a line's delivery.
    if (!delivering_ && !lineClearData_ && LineModeActive() && lineBuffer_.Count() > 0) {
        lineLength_ = CountAsInt(lineBuffer_.Count());
        if (!OfferLine())
            return false;
    }
    ReleaseLineBuffer();
    return TCustomTlsUSocket::DoSessionClosed(error);
}

int TCustomLineUSocket::RecvRaw(void* buffer, int size, int flags) {
    if (size <= 0 || (lineBuffer_.Count() == 0 && lineLength_ == 0))
        return TCustomTlsUSocket::RecvRaw(buffer, size, flags);
    return TakeHeld(buffer, size, flags);
}

int TCustomLineUSocket::TakeHeld(void* buffer, int size, int flags) {
    if (LineModeActive() && lineLength_ > 0) {
        const auto taken =
            lineBuffer_.Take(buffer, static_cast<std::size_t>(std::min(size, lineLength_)));
        lineLength_ -= static_cast<int>(taken);
        return static_cast<int>(taken);
    }
    if (!LineModeActive() && lineBuffer_.Count() > 0) {
        lineSearchFrom_ = 0;
        return static_cast<int>(lineBuffer_.Take(buffer, static_cast<std::size_t>(size)));
    }
    return TCustomTlsUSocket::RecvRaw(buffer, size, flags);
}

int TCustomLineUSocket::RcvdCount() {
    if (LineModeActive())
        return lineLength_;
    return TCustomTlsUSocket::RcvdCount();
}

} // namespace corvex::net
