// What the control asks of the server and when: its pixel format, its encodings and frame
// updates.

#include "viewer/CodecEncodings.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/UpdateTimer.h"
#include "viewer/decoders/DecoderSet.h"

#include <chrono>
#include <tuple>
#include <vector>

namespace corvex::viewer {

namespace {

constexpr std::uint32_t TightCompressLevel = 2;

} // namespace

bool TCorvexVNCViewer::Decodable(const viewer::PixelFormat& format) {
    const int bits = format.bitsPerPixel;
    return format.trueColour != 0 && (bits == 8 || bits == 16 || bits == 32) &&
           format.redMax != 0 && format.greenMax != 0 && format.blueMax != 0;
}

void TCorvexVNCViewer::SetActiveFormat(const viewer::PixelFormat& format) {
    reader_.FormatSwitching();
    pixels_.SetFormat(format);
}

bool TCorvexVNCViewer::SendFormat(const viewer::PixelFormat& format,
                                  const viewer::PixelFormat::Padding& padding) {
    const bool marked = SessionRunning() && SocketConnected() && pipelined_ &&
                        (continuousUpdates_ || fencesOffered_);
    if (!marked) {
        SetActiveFormat(format);
        return !SocketConnected() || messages_.SetPixelFormat(format, padding);
    }
    if (continuousUpdates_)
        return SetContinuousUpdates(false, format) && messages_.SetPixelFormat(format, padding) &&
               SetContinuousUpdates(true);
    // The server answers once every update before the format change is out, and changes the
    // format right after the answer.
    formatMarks_.emplace_back(format);
    return messages_.SendFence({FenceRequest | FenceBlockBefore | FenceSyncNext, {}}) &&
           messages_.SetPixelFormat(format, padding);
}

bool TCorvexVNCViewer::SendPixelFormat8Bit() {
    return SendFormat(viewer::PixelFormat::EightBit());
}

bool TCorvexVNCViewer::SendPixelFormatAuto() {
    if (!SessionRunning())
        return true;
    // A server format that cannot be decoded (colour-mapped, odd pixel sizes) stays replaced
    // by the 8-bit one.
    if (!Decodable(serverPixelFormat_))
        return SendPixelFormat8Bit();
    return SendFormat(serverPixelFormat_, serverPixelFormatPadding_);
}

bool TCorvexVNCViewer::SendEncodings(TVNCCodec codec) {
    // The chosen encoding(s), then DesktopSize so the server may change the frame's size,
    // then Cursor when the pointer is drawn here.
    std::vector<std::uint32_t> encodings = CodecEncodings(codec);
    encodings.push_back(EncodingDesktopSize);
    // Tight: the JPEG quality when there is one (without it the server sends no JPEG), and a
    // middle compression level, as servers choose by default.
    if (UsesTight(codec)) {
        const std::optional<int> quality = tightQuality_.InForce();
        tightQuality_.Announced(quality);
        if (quality)
            encodings.push_back(EncodingQualityLevel0 + static_cast<std::uint32_t>(*quality));
        encodings.push_back(EncodingCompressLevel0 + TightCompressLevel);
    }
    if (localCursor_)
        encodings.push_back(EncodingCursor);
    if (extendedClipboard_)
        encodings.push_back(EncodingExtendedClipboard);
    reader_.SetExtendedClipboard(extendedClipboard_);
    if (keysByPosition_)
        encodings.push_back(EncodingExtendedKeyEvent);
    if (resizeRemote_)
        encodings.push_back(EncodingExtendedDesktopSize);
    if (pipelined_) {
        encodings.push_back(EncodingContinuousUpdates);
        encodings.push_back(EncodingFence);
    }
    return !SocketConnected() || messages_.SetEncodings(encodings);
}

bool TCorvexVNCViewer::RequestUpdate() {
    if (!SocketConnected())
        return true;
    const bool incremental = updateRequestCount_ != 0 && !fullUpdateWanted_;
    ++updateRequestCount_;
    fullUpdateWanted_ = false;
    requestDue_ = false;
    rateAllows_ = frameUpdateDelay_ == 0;
    return messages_.FramebufferUpdateRequest(incremental, 0, 0,
                                              static_cast<std::uint16_t>(frameWidth_),
                                              static_cast<std::uint16_t>(frameHeight_));
}

bool TCorvexVNCViewer::RequestFullUpdate() {
    fullUpdateWanted_ = true;
    return RequestUpdate();
}

void TCorvexVNCViewer::UpdateTimerTick() {
    if (!SessionRunning() || !requestFreames_)
        return;
    rateAllows_ = true;
    if (pipelined_ ? RequestWhenDue() : RequestUpdate())
        CheckLocalClipboard();
}

bool TCorvexVNCViewer::UpdateTimerRunning() const {
    return updateTimer_->Running();
}

void TCorvexVNCViewer::SetPixelFormat(TemuPixelFmt v) {
    pixelFormat_ = v;
    const bool sent = v == VNC8Bit ? SendPixelFormat8Bit() : SendPixelFormatAuto();
    if (sent && SessionRunning())
        RequestFullUpdate();
}

void TCorvexVNCViewer::SetCodec(TVNCCodec v) {
    codec_ = v;
    // Nothing follows the announcement that a session it ends could stop.
    std::ignore = SendEncodings(v);
}

void TCorvexVNCViewer::SetRequestFreames(bool v) {
    requestFreames_ = v;
    updateTimer_->SetEnabled(v);
    // Continuous updates stop and start with the requests.
    if (SessionRunning() && continuousUpdatesOffered_ && v != continuousUpdates_)
        std::ignore = SetContinuousUpdates(v);
}

void TCorvexVNCViewer::SetFrameUpdateDelay(std::uint16_t v) {
    frameUpdateDelay_ = v;
    updateTimer_->SetInterval(std::chrono::milliseconds(v));
}

} // namespace corvex::viewer
