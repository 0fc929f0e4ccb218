#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"

#include <string>

namespace corvex::viewer {

namespace {

// Bytes taken from the socket per data event; the socket raises the event again while
// more are waiting.
constexpr int ReceiveChunk = 256;

// The text ends at its first zero byte. Its line ends stay as they are: RFB and the local
// clipboard both end lines with LF alone.
std::string UpToFirstZero(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

void TCorvexVNCViewer::SocketDataAvailable(std::uint16_t error) {
    std::uint8_t* dest = recvBuffer_.PrepareWrite(ReceiveChunk);
    const int received = socket_->Receive(dest, ReceiveChunk);
    if (error != 0 || received <= 0)
        return;
    recvBuffer_.Commit(static_cast<std::size_t>(received));
    lastChunkSize_ = received;
    ProcessReceived();
}

void TCorvexVNCViewer::ProcessReceived() {
    while (sessionState_ >= vsProtocolVersion && sessionState_ <= vsDesktopName) {
        if (!HandshakeStep())
            return;
    }
    if (sessionState_ == vsRunning && frameBitmap_)
        reader_.Read(*frameBitmap_);
}

bool TCorvexVNCViewer::RectDecoded(int x, int y, int width, int height) {
    const auto now = PendingRepaints::Clock::now();
    pendingRepaints_.Add({x, y, width, height}, now);
    return !pendingRepaints_.Due(now) || RepaintDecoded();
}

bool TCorvexVNCViewer::RepaintDecoded() {
    return StaysOpen([&] {
        for (const ViewRect& area : pendingRepaints_.Take())
            display_.RepaintRect(area.x, area.y, area.width, area.height);
    });
}

bool TCorvexVNCViewer::Bell() {
    if (enableBell_)
        host_.Beep();
    return true;
}

bool TCorvexVNCViewer::ServerCutText(const std::string& text) {
    if (transferServerClipBoard_)
        host_.SetClipboardText(UpToFirstZero(text));
    return true;
}

} // namespace corvex::viewer
