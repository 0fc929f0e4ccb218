#pragma once

#include "net/line/LineBuffer.h"
#include "net/tls/TlsUSocket.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvex::net {

// Posted to the socket itself when line mode changes while bytes are held: they are then
// offered again under the new mode.
constexpr std::uint32_t MsgLinePending = 0x414;

using TLineLimitEvent =
    std::function<void(TCustomUSocket& sender, int rcvdLength, bool& clearData)>;

// A socket that can hand received data out line by line. In line mode (with a non-empty
// LineEnd) OnDataAvailable fires only when a complete line is waiting, RcvdCount gives that
// line's length including LineEnd, and Receive returns bytes of that line only. Received
// bytes can be echoed to the peer and edited (backspace and tab) on arrival. A line that
// grows beyond LineLimit without a line end is reported by OnLineLimitExceeded and, unless
// the handler keeps it, discarded. The mode may change at any time, also inside
// OnDataAvailable; bytes still held are then served under the new mode.
class TCustomLineUSocket : public TCustomTlsUSocket {
public:
    explicit TCustomLineUSocket(void* owner = nullptr);

    TLineLimitEvent OnLineLimitExceeded;

    bool LineMode() const { return lineMode_; }
    void SetLineMode(bool value);
    const std::string& LineEnd() const { return lineEnd_; }
    void SetLineEnd(const std::string& value) { lineEnd_ = value; }
    // Bytes without a line end held before OnLineLimitExceeded fires; 0 or less: no limit.
    int LineLimit() const { return lineLimit_; }
    void SetLineLimit(int value) { lineLimit_ = value; }
    bool LineEcho() const { return lineEcho_; }
    void SetLineEcho(bool value) { lineEcho_ = value; }
    bool LineEdit() const { return lineEdit_; }
    void SetLineEdit(bool value) { lineEdit_ = value; }

    // In line mode the length of the pending line (0 when none); otherwise what the layer
    // below holds (bytes held from an earlier line-mode period are not counted).
    int RcvdCount() override;

protected:
    void DispatchLayerMessage(Message& msg) override;
    void ResetDefaults() override;
    TDataOffer DoDataAvailable(std::uint16_t error) override;
    bool DoSessionClosed(std::uint16_t error) override;
    int RecvRaw(void* buffer, int size, int flags) override;

private:
    bool LineModeActive() const { return lineMode_ && !lineEnd_.empty(); }
    // Out of line, so that outside line mode a data notification or a read is a test and a
    // jump. The data notification in line mode: reads, then hands out complete lines.
    [[gnu::noinline]] TDataOffer GatherLines();
    // Reads served from the bytes held: the pending line, or what an earlier line-mode
    // period left.
    [[gnu::noinline]] int TakeHeld(void* buffer, int size, int flags);
    // Reads what is waiting into the buffer and edits it; gives what to echo, nothing when
    // nothing came.
    std::optional<std::vector<std::string>> ReadIntoLineBuffer();
    // False when a handler destroyed the socket.
    bool EchoReceived(const std::vector<std::string>& echoes);
    // Hands out every complete line held; false when a handler destroyed the socket.
    bool DeliverLines();
    // Fires OnDataAvailable until the pending line is read, line mode ends or a handler
    // stops reading; false when a handler destroyed the socket.
    bool OfferLine();
    // Where the bytes held behind the last line end begin: a line still without its end.
    std::size_t PartialLineStart() const;
    // False when a handler destroyed the socket.
    bool CheckLineLimit();
    void OfferHeldBytes();
    void ReleaseLineBuffer();

    bool lineMode_ = false;
    std::string lineEnd_ = "\r\n";
    int lineLimit_ = 65536;
    bool lineEcho_ = false;
    bool lineEdit_ = false;

    LineBuffer lineBuffer_;
    int lineLength_ = 0;             // bytes of the line being handed out, at the buffer's front
    bool lineClearData_ = false;     // the ClearData of OnLineLimitExceeded while it runs
    bool delivering_ = false;        // a line is being handed out
    std::size_t lineSearchFrom_ = 0; // no line end starts before this position
};

} // namespace corvex::net
