#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/clipboard/ClipboardText.h"

#include <algorithm>
#include <string>

namespace corvex::viewer {

namespace {

// Bytes taken from the socket per data event; the socket raises the event again while
// more are waiting.
constexpr int ReceiveChunk = 256;

// The text ends at its first zero byte. Its line ends stay as they are: RFB and the local
// clipboard both end lines with LF alone. The host takes UTF-8.
std::string UpToFirstZero(const std::string& text) {
    return Latin1ToUtf8(text.substr(0, text.find('\0')));
}

} // namespace

void TCorvexVNCViewer::SocketDataAvailable(std::uint16_t error) {
    std::uint8_t* dest = recvBuffer_.PrepareWrite(ReceiveChunk);
    const int received = socket_->Receive(dest, ReceiveChunk);
    if (error != 0 || received <= 0)
        return;
    recvBuffer_.Commit(static_cast<std::size_t>(received));
    lastChunkSize_ = received;
    MeasureChunk(static_cast<std::size_t>(received));
    ProcessReceived();
    ChunkHandled();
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
    tightQuality_.RectDecoded(static_cast<std::uint64_t>(width) *
                              static_cast<std::uint64_t>(height));
    const auto now = PendingRepaints::Clock::now();
    pendingRepaints_.Add({x, y, width, height}, now);
    return !pendingRepaints_.Due(now) || RepaintDecoded();
}

// The frame may have taken a smaller size since an area was decoded (DesktopSize later in the
// same update): what lies outside it now is not repainted.
bool TCorvexVNCViewer::RepaintDecoded() {
    return StaysOpen([&] {
        for (const ViewRect& area : pendingRepaints_.Take()) {
            const int left = std::min(area.x, frameWidth_);
            const int top = std::min(area.y, frameHeight_);
            const int right = std::min(area.x + area.width, frameWidth_);
            const int bottom = std::min(area.y + area.height, frameHeight_);
            if (right > left && bottom > top)
                display_.RepaintRect(left, top, right - left, bottom - top);
        }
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
