/*
 * Builds the client-to-server RFB messages for pixel format, encodings and framebuffer update
 * requests, and applies the property setters that trigger them. Each sender returns early when the
 * socket is not connected, and the senders that return a result then report true. A pixel format
 * change is applied to the converter before its message goes out. After a successful change in a
 * running session, a full update is asked for so every pixel arrives again in the new format. The
 * update timer's ticks drive the incremental requests and the local clipboard check.
 */
#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/UpdateTimer.h"
#include "viewer/decoders/DecoderSet.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

namespace corvex::viewer {

namespace {

enum ClientMessageType : std::uint8_t {
    cmSetPixelFormat = 0,
    cmSetEncodings = 2,
    cmFramebufferUpdateRequest = 3,
};

// Byte counts: type, three padding bytes and the 16-byte pixel format; type, incremental flag and
// four 16-bit fields.
constexpr int SetPixelFormatSize = 20;
constexpr int FramebufferUpdateRequestSize = 10;

// Any codec without a case of its own, vncHextile included, is announced as Hextile.
std::uint32_t EncodingNumber(TVNCCodec codec) {
    switch (codec) {
    case vncRAW:
        return EncodingRaw;
    case vncCopyRect:
        return EncodingCopyRect;
    case vncRRE:
        return EncodingRRE;
    case vncCoRRE:
        return EncodingCoRRE;
    case vncZRLE:
        return EncodingZRLE;
    case vncHextile:
        break;
    }
    return EncodingHextile;
}

// Bytes 1 to 3 stay zero. The format goes in from byte 4, with the given padding echoed into it.
std::array<std::uint8_t, SetPixelFormatSize>
SetPixelFormatMessage(const PixelFormat& format, const PixelFormat::Padding& padding = {}) {
    std::array<std::uint8_t, SetPixelFormatSize> message{};
    message[0] = cmSetPixelFormat;
    format.ToWire(message.data() + 4, padding);
    return message;
}

} // namespace

// Only true colour at 8, 16 or 32 bits per pixel with every channel maximum non-zero can be
// decoded. A colour-mapped or 24-bit format fails.
bool TCorvexVNCViewer::Decodable(const viewer::PixelFormat& format) {
    const int bits = format.bitsPerPixel;
    return format.trueColour != 0 && (bits == 8 || bits == 16 || bits == 32) &&
           format.redMax != 0 && format.greenMax != 0 && format.blueMax != 0;
}

// The converter takes the new format at once, so pixels are decoded in it from the moment it is
// chosen.
void TCorvexVNCViewer::SetActiveFormat(const viewer::PixelFormat& format) {
    pixels_.SetFormat(format);
    reader_.ForgetAwaited();
}

bool TCorvexVNCViewer::SendPixelFormat8Bit() {
    const viewer::PixelFormat format = viewer::PixelFormat::EightBit();
    // The format is applied even with no connection, so the next session's pixels are read in it.
    SetActiveFormat(format);
    if (!SocketConnected())
        return true;
    const auto message = SetPixelFormatMessage(format);
    return SendBytes(message.data(), message.size());
}

bool TCorvexVNCViewer::SendPixelFormatAuto() {
    if (!SessionRunning())
        return true;
    // A server format that cannot be decoded (colour-mapped, odd pixel sizes) stays replaced
    // by the 8-bit one.
    if (!Decodable(serverPixelFormat_))
        return SendPixelFormat8Bit();
    SetActiveFormat(serverPixelFormat_);
    if (!SocketConnected())
        return true;
    const auto message = SetPixelFormatMessage(serverPixelFormat_, serverPixelFormatPadding_);
    return SendBytes(message.data(), message.size());
}

bool TCorvexVNCViewer::SendEncodings(TVNCCodec codec) {
    if (!SocketConnected())
        return true;
    // The chosen encoding, then DesktopSize so the server may change the frame's size, then
    // Cursor when the pointer is drawn here.
    std::vector<std::uint32_t> encodings = {EncodingNumber(codec), EncodingDesktopSize};
    if (localCursor_)
        encodings.push_back(EncodingCursor);
    // Bytes 2 and 3 are the 16-bit encoding count, big-endian. Two or three entries fit in the low
    // byte, giving 12 or 16 bytes in all.
    std::vector<std::uint8_t> message = {cmSetEncodings, 0, 0,
                                         static_cast<std::uint8_t>(encodings.size())};
    for (const std::uint32_t encoding : encodings) {
        // Big-endian: shifts of 24, 16, 8 and 0 bits.
        for (int byte = 0; byte < 4; ++byte)
            message.push_back(static_cast<std::uint8_t>(encoding >> (24 - 8 * byte)));
    }
    return SendBytes(message.data(), static_cast<int>(message.size()));
}

void TCorvexVNCViewer::RequestUpdate() {
    if (!SocketConnected())
        return;
    // The request covers the whole frame from 0,0. Sizes are cut to 16 bits, so 1024 goes out as
    // the bytes 0x04 0x00.
    const auto width = static_cast<std::uint16_t>(frameWidth_);
    const auto height = static_cast<std::uint16_t>(frameHeight_);
    // The incremental flag is 0 for the session's first request or a wanted full update, and 1
    // otherwise.
    const std::array<std::uint8_t, FramebufferUpdateRequestSize> request = {
        cmFramebufferUpdateRequest,
        static_cast<std::uint8_t>(updateRequestCount_ == 0 || fullUpdateWanted_ ? 0 : 1),
        0,
        0,
        0,
        0,
        static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(width),
        static_cast<std::uint8_t>(height >> 8),
        static_cast<std::uint8_t>(height)};
    SendBytes(request.data(), request.size());
    ++updateRequestCount_;
    // The full-update wish is cleared only after a request has gone out. With no connection it
    // waits for the next request.
    fullUpdateWanted_ = false;
}

void TCorvexVNCViewer::RequestFullUpdate() {
    fullUpdateWanted_ = true;
    RequestUpdate();
}

void TCorvexVNCViewer::UpdateTimerTick() {
    // Ticks do nothing outside a running session or while frame requests are switched off.
    if (!SessionRunning() || !requestFreames_)
        return;
    RequestUpdate();
    CheckLocalClipboard();
}

bool TCorvexVNCViewer::UpdateTimerRunning() const {
    return updateTimer_->Running();
}

void TCorvexVNCViewer::SetPixelFormat(TemuPixelFmt v) {
    pixelFormat_ = v;
    const bool sent = v == VNC8Bit ? SendPixelFormat8Bit() : SendPixelFormatAuto();
    // A full update only follows a change the server was told of in a running session.
    if (sent && SessionRunning())
        RequestFullUpdate();
}

void TCorvexVNCViewer::SetCodec(TVNCCodec v) {
    codec_ = v;
    SendEncodings(v);
}

void TCorvexVNCViewer::SetRequestFreames(bool v) {
    requestFreames_ = v;
    // Switching requests off disables the timer too, so ticks stop instead of just being ignored.
    updateTimer_->SetEnabled(v);
}

void TCorvexVNCViewer::SetFrameUpdateDelay(std::uint16_t v) {
    frameUpdateDelay_ = v;
    updateTimer_->SetInterval(std::chrono::milliseconds(v));
}

} // namespace corvex::viewer
