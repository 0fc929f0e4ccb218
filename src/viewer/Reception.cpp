#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/decoders/DecoderSet.h"

#include <algorithm>
#include <array>
#include <string>

namespace corvex::viewer {

namespace {

// Bytes taken from the socket per data event; the socket raises the event again while
// more are waiting.
constexpr int ReceiveChunk = 256;

enum ServerMessageType : std::uint8_t {
    smFramebufferUpdate = 0,
    smSetColourMapEntries = 1,
    smBell = 2,
    smServerCutText = 3,
};

constexpr int UpdateHeaderSize = 4;
constexpr int RectHeaderSize = 12;
constexpr int ColourMapHeaderSize = 6;
constexpr int ColourMapEntrySize = 6;
constexpr int CutTextHeaderSize = 8;

// Line feeds become CR LF (every one, also one already preceded by CR); the text ends at
// its first zero byte.
std::string ToLocalLineEnds(const std::string& text) {
    std::string local;
    local.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            break;
        if (c == '\n')
            local += '\r';
        local += c;
    }
    return local;
}

} // namespace

void TCorvexVNCViewer::SocketDataAvailable(std::uint16_t error) {
    std::uint8_t* dest = recvBuffer_.PrepareWrite(ReceiveChunk);
    const int received = socket_->Receive(dest, ReceiveChunk);
    if (error != 0 || received <= 0)
        return;
    recvBuffer_.Commit(static_cast<std::size_t>(received));
    lastChunkSize_ = received;
    if (recvBuffer_.RecvCount() >= awaitedBytes_)
        ProcessReceived();
}

void TCorvexVNCViewer::ProcessReceived() {
    awaitedBytes_ = 0;
    for (;;) {
        bool goOn = false;
        if (sessionState_ >= vsProtocolVersion && sessionState_ <= vsDesktopName)
            goOn = HandshakeStep();
        else if (sessionState_ == vsRunning)
            goOn = MessageStep();
        if (!goOn)
            return;
    }
}

bool TCorvexVNCViewer::MessageStep() {
    switch (msgState_) {
    case msMessageType:
        return ReadMessageType();
    case msRectHeader:
        return ReadRectHeader();
    case msRectData:
        return ReadRectData();
    case msSkipBytes:
        return SkipBytes();
    }
    return false;
}

bool TCorvexVNCViewer::ReadMessageType() {
    std::uint8_t type = 0;
    if (!recvBuffer_.PeekByte(type))
        return false;
    switch (type) {
    case smFramebufferUpdate:
        return ReadFramebufferUpdate();
    case smSetColourMapEntries:
        return ReadColourMapEntries();
    case smBell:
        return ReadBell();
    case smServerCutText:
        return ReadServerCutText();
    default:
        return Abandon("Unknown Server Message Type:" + std::to_string(type));
    }
}

bool TCorvexVNCViewer::ReadFramebufferUpdate() {
    std::array<std::uint8_t, UpdateHeaderSize> header;
    if (!recvBuffer_.ReadBytes(header.data(), header.size()))
        return false;
    rectsTotal_ = ReadU16(header.data() + 2);
    rectsDone_ = 0;
    if (rectsTotal_ == 0)
        ++updatesCompleted_;
    else
        msgState_ = msRectHeader;
    return true;
}

bool TCorvexVNCViewer::ReadColourMapEntries() {
    // No colour map is kept: the entries are dropped as they arrive.
    std::array<std::uint8_t, ColourMapHeaderSize> header;
    if (!recvBuffer_.ReadBytes(header.data(), header.size()))
        return false;
    skipRemaining_ = std::uint64_t{ReadU16(header.data() + 4)} * ColourMapEntrySize;
    msgState_ = msSkipBytes;
    return true;
}

bool TCorvexVNCViewer::ReadBell() {
    recvBuffer_.Consume(1);
    if (enableBell_)
        host_.Beep();
    return true;
}

bool TCorvexVNCViewer::ReadServerCutText() {
    std::array<std::uint8_t, CutTextHeaderSize> header;
    if (!recvBuffer_.PeekBytes(header.data(), header.size()))
        return false;
    const std::uint32_t length = ReadU32(header.data() + 4);
    if (length > MaxBufferedMessage) {
        recvBuffer_.Consume(header.size());
        skipRemaining_ = length;
        msgState_ = msSkipBytes;
        const std::uint64_t generation = closeCount_;
        DoStatus("Server Clipboard Text Too Long, Skipped:" + std::to_string(length));
        return StillOpen(generation);
    }
    if (recvBuffer_.RecvCount() < header.size() + length)
        return false;
    recvBuffer_.Consume(header.size());
    std::string text(length, '\0');
    recvBuffer_.ReadBytes(text.data(), text.size());
    if (transferServerClipBoard_)
        host_.SetClipboardText(ToLocalLineEnds(text));
    return true;
}

bool TCorvexVNCViewer::SkipBytes() {
    const std::uint64_t dropped = std::min<std::uint64_t>(skipRemaining_, recvBuffer_.RecvCount());
    recvBuffer_.Consume(static_cast<std::size_t>(dropped));
    skipRemaining_ -= dropped;
    if (skipRemaining_ > 0)
        return false;
    msgState_ = msMessageType;
    return true;
}

bool TCorvexVNCViewer::ReadRectHeader() {
    std::array<std::uint8_t, RectHeaderSize> header;
    if (!recvBuffer_.ReadBytes(header.data(), header.size()))
        return false;
    rect_.x = ReadU16(header.data());
    rect_.y = ReadU16(header.data() + 2);
    rect_.w = ReadU16(header.data() + 4);
    rect_.h = ReadU16(header.data() + 6);
    rect_.encoding = ReadU32(header.data() + 8);
    decoder_ = decoders_->For(rect_.encoding);
    if (decoder_ != nullptr)
        decoder_->Begin(rect_);
    ++rectsDone_;
    msgState_ = msRectData;
    return true;
}

bool TCorvexVNCViewer::ReadRectData() {
    const std::uint64_t generation = closeCount_;
    // Unknown encodings carry no payload that could be told apart.
    if (decoder_ == nullptr) {
        FinishRect();
        return StillOpen(generation);
    }
    DecodeContext ctx{recvBuffer_, *frameBitmap_, pixels_, decoderStatusSink_};
    const DecodeStep step = decoder_->DecodeBuffered(ctx);
    RaiseDecoderStatus();
    if (!StillOpen(generation))
        return false;
    if (step == NeedMoreData) {
        awaitedBytes_ = ctx.awaited;
        return false;
    }
    FinishRect();
    return StillOpen(generation);
}

void TCorvexVNCViewer::RaiseDecoderStatus() {
    if (decoderStatus_.empty())
        return;
    const std::uint64_t generation = closeCount_;
    std::vector<std::string> lines;
    lines.swap(decoderStatus_);
    for (const std::string& line : lines) {
        DoStatus(line);
        if (!StillOpen(generation))
            return;
    }
}

void TCorvexVNCViewer::FinishRect() {
    if (rectsDone_ == rectsTotal_) {
        msgState_ = msMessageType;
        ++updatesCompleted_;
    } else {
        msgState_ = msRectHeader;
    }
    decoder_ = nullptr;
    // Only the part inside the frame buffer can be shown.
    const int left = std::min(rect_.x, frameWidth_);
    const int top = std::min(rect_.y, frameHeight_);
    const int right = std::min(rect_.x + rect_.w, frameWidth_);
    const int bottom = std::min(rect_.y + rect_.h, frameHeight_);
    display_.RepaintRect(left, top, right - left, bottom - top);
}

} // namespace corvex::viewer
