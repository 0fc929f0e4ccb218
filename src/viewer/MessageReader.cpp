/*
 * Splits the server's message stream with a state machine on msgState_. Read repeats Step until a
 * step waits for data or a handler ends the session, and Step dispatches to one reader per state.
 * A FramebufferUpdate sets rectsTotal_. Each rectangle header picks a decoder, ReadRectData
 * decodes into the frame, and FinishRect or FinishPseudoRect moves on through NextRect and reports
 * the clipped area. Messages too long to buffer pass through msSkipBytes, and extended clipboard
 * bodies through msClipboardData. Decoders' status lines are collected and raised only after their
 * step.
 */
#include "viewer/MessageReader.h"

#include "viewer/FrameBitmap.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

namespace corvex::viewer {

namespace {

// Types 150 and 248 are recognised only once the push messages have been announced.
enum ServerMessageType : std::uint8_t {
    smFramebufferUpdate = 0,
    smSetColourMapEntries = 1,
    smBell = 2,
    smServerCutText = 3,
    smEndOfContinuousUpdates = 150,
    smFence = 248,
};

// Type, padding and a 16-bit rectangle count.
constexpr std::size_t UpdateHeaderSize = 4;
// Four 16-bit fields for position and size, then a 32-bit encoding.
constexpr std::size_t RectHeaderSize = 12;
// Type, padding, a 16-bit first colour and a 16-bit count; each entry is three 16-bit values.
constexpr std::size_t ColourMapHeaderSize = 6;
constexpr std::size_t ColourMapEntrySize = 6;
// Type, three bytes of padding and a 32-bit length.
constexpr std::size_t CutTextHeaderSize = 8;

} // namespace

ServerMessageReader::ServerMessageReader(ReceiveBuffer& in, const PixelConverter& pixels,
                                         ServerMessageHandler& handler)
    : in_(in), pixels_(pixels), handler_(handler),
      decoderStatusSink_([this](const std::string& text) { decoderStatus_.push_back(text); }) {}

bool ServerMessageReader::Read(FrameBitmap& frame) {
    // A waiting decoder is not run again until its byte count has arrived: with awaited_ at 5000
    // and 3000 bytes buffered, Read returns at once, and true means the session is still open.
    if (in_.RecvCount() < awaited_)
        return true;
    awaited_ = 0;
    for (;;) {
        switch (Step(frame)) {
        case Next::Step:
            break;
        case Next::WaitForData:
            return true;
        case Next::Stop:
            return false;
        }
    }
}

void ServerMessageReader::FormatSwitching() {
    // A copy is taken only once, so a second switch keeps the format the update began in.
    const bool updateUnderWay = msgState_ == msRectHeader || msgState_ == msRectData;
    if (updateUnderWay && !updatePixels_)
        updatePixels_ = pixels_;
}

void ServerMessageReader::Reset() {
    msgState_ = msMessageType;
    rectsTotal_ = 0;
    rectsDone_ = 0;
    decoder_ = nullptr;
    decoderStatus_.clear();
    skipRemaining_ = 0;
    extendedClipboard_ = false;
    awaited_ = 0;
    updatePixels_.reset();
    decoders_.StartSession();
}

ServerMessageReader::Next ServerMessageReader::Step(FrameBitmap& frame) {
    switch (msgState_) {
    case msMessageType:
        return ReadMessageType();
    case msRectHeader:
        return ReadRectHeader();
    case msRectData:
        return ReadRectData(frame);
    case msSkipBytes:
        return SkipBytes();
    case msClipboardData:
        return ReadClipboardData();
    }
    // A state outside the enum stops the reader.
    return Next::Stop;
}

ServerMessageReader::Next ServerMessageReader::ReadMessageType() {
    std::uint8_t type = 0;
    // Only peeked: each message's reader consumes the type byte along with the rest.
    if (!in_.PeekByte(type))
        return Next::WaitForData;
    switch (type) {
    case smFramebufferUpdate:
        return ReadFramebufferUpdate();
    case smSetColourMapEntries:
        return ReadColourMapEntries();
    case smBell:
        in_.Consume(1);
        return GoOnIf(handler_.Bell());
    case smServerCutText:
        return ReadServerCutText();
    case smEndOfContinuousUpdates:
        // Without the announcement, type 150 is handled like any unknown type.
        if (!pushMessagesAnnounced_)
            return UnknownType(type);
        in_.Consume(1);
        return GoOnIf(handler_.EndOfContinuousUpdates());
    case smFence:
        return pushMessagesAnnounced_ ? ReadFence() : UnknownType(type);
    default:
        return UnknownType(type);
    }
}

ServerMessageReader::Next ServerMessageReader::UnknownType(std::uint8_t type) {
    return GoOnIf(handler_.StreamBroken("Unknown Server Message Type:" + std::to_string(type)));
}

ServerMessageReader::Next ServerMessageReader::ReadFence() {
    const FenceRead read = PeekFence(in_);
    switch (read.outcome) {
    case FenceRead::Incomplete:
        return Next::WaitForData;
    case FenceRead::TooLong:
        // A fence payload that is too long stops the reader whatever the handler answers.
        std::ignore =
            handler_.StreamBroken("Fence Payload Too Long:" + std::to_string(read.length));
        return Next::Stop;
    case FenceRead::Complete:
        break;
    }
    in_.Consume(read.size);
    return GoOnIf(handler_.ServerFence(read.fence));
}

ServerMessageReader::Next ServerMessageReader::ReadFramebufferUpdate() {
    auto header = in_.Take(UpdateHeaderSize);
    if (!header)
        return Next::WaitForData;
    header->Skip(2); // message type, padding
    rectsTotal_ = header->U16();
    rectsDone_ = 0;
    if (!handler_.UpdateBegun())
        return Next::Stop;
    // An update with no rectangles ends, and is counted, right after its header.
    if (rectsTotal_ == 0) {
        ++updatesCompleted_;
        return GoOnIf(handler_.UpdateEnded());
    }
    msgState_ = msRectHeader;
    return Next::Step;
}

ServerMessageReader::Next ServerMessageReader::ReadColourMapEntries() {
    // No colour map is kept: the entries are dropped as they arrive.
    auto header = in_.Take(ColourMapHeaderSize);
    if (!header)
        return Next::WaitForData;
    header->Skip(4); // message type, padding, first colour
    // The count is multiplied by 6 in 64 bits: 256 entries means 1536 bytes are skipped.
    skipRemaining_ = std::uint64_t{header->U16()} * ColourMapEntrySize;
    msgState_ = msSkipBytes;
    return Next::Step;
}

ServerMessageReader::Next ServerMessageReader::ReadServerCutText() {
    if (in_.RecvCount() < CutTextHeaderSize)
        return Next::WaitForData;
    // The header is read in place without consuming, so the whole message can be waited for.
    WireCursor header(in_.Data(), CutTextHeaderSize);
    header.Skip(4); // message type, padding
    const std::uint32_t length = header.U32();
    // A negative length: the body of an extended clipboard message, that many bytes.
    if (extendedClipboard_ && (length & 0x80000000u) != 0) {
        in_.Consume(CutTextHeaderSize);
        clipboard_.Begin(0u - length);
        msgState_ = msClipboardData;
        return Next::Step;
    }
    // The header is consumed and the body is dropped as it streams in, once the status has been
    // reported.
    if (length > MaxBufferedMessage) {
        in_.Consume(CutTextHeaderSize);
        skipRemaining_ = length;
        msgState_ = msSkipBytes;
        return GoOnIf(handler_.MessageStatus("Server Clipboard Text Too Long, Skipped:" +
                                             std::to_string(length)));
    }
    // The whole text must be buffered before any of it is consumed.
    if (in_.RecvCount() < CutTextHeaderSize + length)
        return Next::WaitForData;
    in_.Consume(CutTextHeaderSize);
    std::string text(length, '\0');
    in_.ReadBytes(text.data(), text.size());
    return GoOnIf(handler_.ServerCutText(text));
}

ServerMessageReader::Next ServerMessageReader::ReadClipboardData() {
    if (!clipboard_.Read(in_))
        return Next::WaitForData;
    msgState_ = msMessageType;
    const ServerClipboardMessage& message = clipboard_.Message();
    // Parts the clipboard reader skipped are reported before the message is handed on.
    if (!message.skipped.empty() && !handler_.MessageStatus(message.skipped))
        return Next::Stop;
    return GoOnIf(handler_.ServerClipboard(message));
}

ServerMessageReader::Next ServerMessageReader::SkipBytes() {
    // Drops only what is buffered: with 1536 bytes left and 1000 buffered, 1000 go now and the
    // step waits for the other 536.
    const std::uint64_t dropped = std::min<std::uint64_t>(skipRemaining_, in_.RecvCount());
    in_.Consume(static_cast<std::size_t>(dropped));
    skipRemaining_ -= dropped;
    if (skipRemaining_ > 0)
        return Next::WaitForData;
    msgState_ = msMessageType;
    return Next::Step;
}

ServerMessageReader::Next ServerMessageReader::ReadRectHeader() {
    auto header = in_.Take(RectHeaderSize);
    if (!header)
        return Next::WaitForData;
    rect_.x = header->U16();
    rect_.y = header->U16();
    rect_.w = header->U16();
    rect_.h = header->U16();
    rect_.encoding = header->U32();
    // The cursor pseudo-encoding has its own decoder; decoders_ gives null for an encoding it
    // lacks.
    decoder_ = rect_.encoding == EncodingCursor ? &cursor_ : decoders_.For(rect_.encoding);
    if (decoder_ != nullptr)
        decoder_->Begin(rect_);
    // Counted at the header, so NextRect's comparison already includes this rectangle.
    ++rectsDone_;
    msgState_ = msRectData;
    return Next::Step;
}

ServerMessageReader::Next ServerMessageReader::ReadRectData(FrameBitmap& frame) {
    if (rect_.encoding == EncodingDesktopSize)
        return handler_.DesktopSize(rect_.w, rect_.h) ? FinishRect(frame) : Next::Stop;
    if (rect_.encoding == EncodingExtendedKeyEvent)
        return FinishPseudoRect([this] { return handler_.ScanCodesWanted(); });
    if (rect_.encoding == EncodingExtendedDesktopSize)
        return ReadDesktopLayout(frame);
    // Unknown encodings carry no payload that could be told apart.
    if (decoder_ == nullptr)
        return FinishRect(frame);
    // Decoding uses the converter the update began with, not the one now in force.
    DecodeContext ctx{in_, frame, UpdatePixels(), decoderStatusSink_};
    const DecodeStep step = decoder_->DecodeBuffered(ctx);
    // Status lines are raised whatever the step's outcome, before it waits or stops.
    if (!RaiseDecoderStatus())
        return Next::Stop;
    if (step == NeedMoreData) {
        // Kept for the early return in Read.
        awaited_ = ctx.awaited;
        return Next::WaitForData;
    }
    if (step == Broken) {
        std::ignore = handler_.StreamBroken(ctx.fault);
        return Next::Stop;
    }
    if (decoder_ == &cursor_)
        return FinishPseudoRect([this] { return handler_.CursorShapeChanged(cursor_.Shape()); });
    return FinishRect(frame);
}

ServerMessageReader::Next ServerMessageReader::ReadDesktopLayout(const FrameBitmap& frame) {
    // TakeScreens records in awaited_ how many bytes it needs when it waits.
    std::optional<ScreenLayout> screens = TakeScreens(in_, awaited_);
    if (!screens)
        return Next::WaitForData;
    const DesktopLayout layout{static_cast<std::uint16_t>(rect_.x),
                               static_cast<std::uint16_t>(rect_.y), rect_.w, rect_.h,
                               std::move(*screens)};
    return handler_.ExtendedDesktopSize(layout) ? FinishRect(frame) : Next::Stop;
}

bool ServerMessageReader::RaiseDecoderStatus() {
    if (decoderStatus_.empty())
        return true;
    std::vector<std::string> lines;
    // Swapped out so that lines added while the handlers run go into a fresh vector. The first
    // false answer stops the loop.
    lines.swap(decoderStatus_);
    for (const std::string& line : lines) {
        if (!handler_.MessageStatus(line))
            return false;
    }
    return true;
}

bool ServerMessageReader::NextRect() {
    decoder_ = nullptr;
    if (rectsDone_ < rectsTotal_) {
        msgState_ = msRectHeader;
        return false;
    }
    msgState_ = msMessageType;
    // At the end of an update the copied converter is dropped, so the next update uses the format
    // now in force.
    updatePixels_.reset();
    ++updatesCompleted_;
    return true;
}

ServerMessageReader::Next ServerMessageReader::FinishRect(const FrameBitmap& frame) {
    const bool updateEnded = NextRect();
    // Only the part inside the frame buffer can be shown.
    const int left = std::min(rect_.x, frame.Width());
    const int top = std::min(rect_.y, frame.Height());
    const int right = std::min(rect_.x + rect_.w, frame.Width());
    const int bottom = std::min(rect_.y + rect_.h, frame.Height());
    if (!handler_.RectDecoded(left, top, right - left, bottom - top))
        return Next::Stop;
    return updateEnded ? GoOnIf(handler_.UpdateEnded()) : Next::Step;
}

} // namespace corvex::viewer
