#pragma once

#include "viewer/CursorShape.h"
#include "viewer/Fence.h"
#include "viewer/PixelConverter.h"
#include "viewer/clipboard/ClipboardFlags.h"
#include "viewer/clipboard/ExtendedClipboardReader.h"
#include "viewer/ScreenLayout.h"
#include "viewer/decoders/CursorDecoder.h"
#include "viewer/decoders/DecoderSet.h"
#include "viewer/decoders/RectDecoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvex::viewer {

class FrameBitmap;
class ReceiveBuffer;

// Position in the server message stream.
enum TMsgState : std::uint8_t {
    msRectHeader = 1,
    msRectData = 2,
    msMessageType = 3,
    msSkipBytes = 4,     // dropping the rest of a message too long to buffer
    msClipboardData = 5, // reading the body of an extended clipboard message
};

// What the reader hands on. Every call returns whether the session is still open; the
// reader stops at once when it is not, touching nothing of its own afterwards.
class ServerMessageHandler {
public:
    virtual ~ServerMessageHandler() = default;
    // A status line (decoders' and the reader's own).
    [[nodiscard]] virtual bool MessageStatus(const std::string& text) = 0;
    // A rectangle was decoded into the frame; the area is clipped to the frame.
    [[nodiscard]] virtual bool RectDecoded(int x, int y, int width, int height) = 0;
    // The server's desktop is now width x height: the frame handed to Read is to take that
    // size in place, before the rectangles that follow are decoded into it.
    [[nodiscard]] virtual bool DesktopSize(int width, int height) = 0;
    // The desktop's size and screens (ExtendedDesktopSize). Unless it answers a request of
    // this client that was not carried out, the desktop now has that size, as with
    // DesktopSize.
    [[nodiscard]] virtual bool ExtendedDesktopSize(const DesktopLayout& layout) {
        return layout.Unanswered() || DesktopSize(layout.width, layout.height);
    }
    // A FramebufferUpdate's header was read: the server has begun to answer.
    [[nodiscard]] virtual bool UpdateBegun() { return true; }
    // A FramebufferUpdate is complete.
    [[nodiscard]] virtual bool UpdateEnded() { return true; }
    // EndOfContinuousUpdates and Fence, read only once the client has announced them.
    [[nodiscard]] virtual bool EndOfContinuousUpdates() { return true; }
    [[nodiscard]] virtual bool ServerFence(const Fence& /*fence*/) { return true; }
    // The server's pointer now has this shape; nothing when the shape could not be taken on.
    [[nodiscard]] virtual bool CursorShapeChanged(const std::optional<CursorShape>& shape) = 0;
    [[nodiscard]] virtual bool Bell() = 0;
    // Clipboard text as the server sent it.
    [[nodiscard]] virtual bool ServerCutText(const std::string& text) = 0;
    // An extended clipboard message (only once the extension has been announced).
    [[nodiscard]] virtual bool ServerClipboard(const ServerClipboardMessage&) { return true; }
    // The server wants keys with their scan codes from now on.
    [[nodiscard]] virtual bool ScanCodesWanted() { return true; }
    // The stream cannot go on (an unknown message type, corrupt rectangle data); the session
    // is to end.
    [[nodiscard]] virtual bool StreamBroken(const std::string& reason) = 0;
};

// Splits the server's messages out of a receive buffer and decodes every rectangle into a
// frame. It reads only what is buffered, all-or-nothing per step, and keeps its place
// between calls, so the bytes may arrive in chunks of any size.
class ServerMessageReader {
public:
    // Server messages longer than this (clipboard text, colour map entries) are skipped as
    // they stream in instead of being buffered whole.
    static constexpr std::uint32_t MaxBufferedMessage = 1024 * 1024;

    ServerMessageReader(ReceiveBuffer& in, const PixelConverter& pixels,
                        ServerMessageHandler& handler);

    // Takes every step the buffered bytes allow. Returns false when the session ended.
    bool Read(FrameBitmap& frame);
    // Back to the start of a message, forgetting the current one; the next message is the
    // first of a new session.
    void Reset();
    // The pixel format in force is about to change. The server switches only between its
    // messages, so an update already under way goes on in the format it began in, whatever
    // the control now asks for: its rectangles keep being read, sized and converted in it.
    void FormatSwitching();
    // Whether the extended clipboard has been announced to the server: a ServerCutText with a
    // negative length is then one of its messages, not a text too long to take.
    void SetExtendedClipboard(bool v) { extendedClipboard_ = v; }
    // Whether EndOfContinuousUpdates and Fence are read; otherwise their types are unknown
    // ones. Kept across Reset.
    void SetPushMessagesAnnounced(bool v) { pushMessagesAnnounced_ = v; }

    TMsgState MsgState() const { return msgState_; }
    int RectsTotal() const { return rectsTotal_; }
    int RectsDone() const { return rectsDone_; }
    const RectHeader& CurrentRect() const { return rect_; }
    // FramebufferUpdate messages completed since the reader was made.
    std::uint64_t UpdatesCompleted() const { return updatesCompleted_; }

private:
    // What one step leaves for the next.
    enum class Next { Step, WaitForData, Stop };
    // A handler's answer as a step's result.
    static Next GoOnIf(bool stillOpen) { return stillOpen ? Next::Step : Next::Stop; }

    Next Step(FrameBitmap& frame);
    Next ReadMessageType();
    Next ReadFramebufferUpdate();
    Next ReadColourMapEntries();
    Next ReadServerCutText();
    Next ReadClipboardData();
    Next ReadFence();
    Next UnknownType(std::uint8_t type);
    Next ReadRectHeader();
    Next ReadRectData(FrameBitmap& frame);
    Next ReadDesktopLayout(const FrameBitmap& frame);
    Next SkipBytes();
    bool RaiseDecoderStatus();
    // The rectangle is done: on to the next one, or to the next message after the last.
    // Returns whether that ended the update, which is then counted.
    bool NextRect();
    // A rectangle without pixels is done once the handler has taken it.
    template <class Handle> Next FinishPseudoRect(const Handle& handle) {
        const bool updateEnded = NextRect();
        if (!handle())
            return Next::Stop;
        return updateEnded ? GoOnIf(handler_.UpdateEnded()) : Next::Step;
    }
    Next FinishRect(const FrameBitmap& frame);
    // The converter for the update under way: the one it began with.
    const PixelConverter& UpdatePixels() const { return updatePixels_ ? *updatePixels_ : pixels_; }

    ReceiveBuffer& in_;
    const PixelConverter& pixels_;
    // A copy of the converter an update began with, kept while the update is under way once
    // the format in force has switched; nothing otherwise.
    std::optional<PixelConverter> updatePixels_;
    ServerMessageHandler& handler_;
    DecoderSet decoders_;
    CursorDecoder cursor_;
    bool extendedClipboard_ = false;
    ExtendedClipboardReader clipboard_{MaxClipboardText};
    RectDecoder* decoder_ = nullptr; // the current rectangle's, while msRectData
    // Decoders report into this; the lines are raised once the step is over, so no event
    // handler runs while a decoder holds the frame.
    std::vector<std::string> decoderStatus_;
    std::function<void(const std::string&)> decoderStatusSink_;

    bool pushMessagesAnnounced_ = false;
    TMsgState msgState_ = msMessageType;
    int rectsTotal_ = 0;
    int rectsDone_ = 0;
    RectHeader rect_;
    std::uint64_t skipRemaining_ = 0; // bytes still to drop in msSkipBytes
    std::uint64_t updatesCompleted_ = 0;
    // While a rectangle's step waits: the buffered byte count it needs; nothing can go on
    // with fewer, so Read returns at once until then.
    std::uint64_t awaited_ = 0;
};

} // namespace corvex::viewer
