#pragma once

#include "host/RecordingHost.h"
#include "rfb/LoopbackPeer.h"
#include "rfb/ServerBytes.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/PixelFormat.h"
#include "wire/TestPixelFormats.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvex::viewer::test {

// How a server stream is cut into separately delivered pieces: the offsets where a new
// piece starts. No cut: the stream arrives whole.
using Cuts = std::vector<std::size_t>;

// Every way worth trying for a stream of n bytes: whole, one byte at a time, and split in
// two at every byte boundary.
std::vector<Cuts> EveryDelivery(std::size_t n);
std::string Describe(const Cuts& cuts);

// A control with a recording host, connected to a scripted loopback server. Every event of
// the control is written to Events() as one line.
class ScriptedSession {
public:
    ScriptedSession();

    RecordingHost host;
    TCorvexVNCViewer viewer{host};
    LoopbackPeer peer;

    // Connects the control to the peer and accepts the connection.
    bool Open();
    // Opens the session and completes the handshake with security None; then forgets the
    // events, the drawing and the client's handshake bytes.
    bool StartRunning(int width, int height, const PixelFormat& format);
    // On a running session: paints the whole frame black with one Raw rectangle, then forgets
    // the events and the drawing, so that what follows starts from a known frame.
    bool BeginRun();
    // FramebufferUpdates completed since BeginRun.
    std::uint64_t UpdatesInRun() const { return viewer.UpdatesCompleted() - runStart_; }
    // What the control has sent since StartRunning.
    Bytes SentSinceStart();
    // Sends the server's bytes piece by piece; each piece is sent once the control has read
    // everything before it. Stops early when the session closes.
    bool Deliver(const Bytes& stream, const Cuts& cuts = {});
    // Waits until the session has closed (OnConnectClose).
    bool WaitClosed();
    bool Closed() const { return closes_ > 0; }

    const std::vector<std::string>& Events() const { return events_; }
    // The status lines only.
    std::vector<std::string> StatusLines() const;
    void ClearEvents() { events_.clear(); }

private:
    std::vector<std::string> events_;
    int closes_ = 0;
    std::size_t delivered_ = 0;
    std::size_t handshakeSent_ = 0;
    std::uint64_t runStart_ = 0;
};

// Server-side pieces.
using support::RectHeader;
using support::ServerVersion;
using support::UpdateHeader;
Bytes ServerInit(int width, int height, const PixelFormat& format, const std::string& name);
// Version, security type None, ServerInit and name.
Bytes NoAuthHandshake(int width, int height, const PixelFormat& format,
                      const std::string& name = "desk");

// Client-side bytes the handshake must produce with security None: version reply,
// ClientInit, (8-bit SetPixelFormat,) SetEncodings.
Bytes ClientHandshakeNone(bool eightBit, std::uint32_t encoding, bool shared = false,
                          bool localCursor = true, bool pipelined = false);
// The chosen encoding, then DesktopSize, then Cursor with the local cursor on, then
// ContinuousUpdates and Fence with pipelined pacing.
Bytes SetEncodingsBytes(std::uint32_t encoding, bool localCursor = true, bool pipelined = false);
// The DesktopSize pseudo-encoding, -223.
constexpr std::uint32_t DesktopSizeEncoding = 0xFFFFFF21;
// The Cursor pseudo-encoding, -239.
constexpr std::uint32_t CursorEncoding = 0xFFFFFF11;
// The ContinuousUpdates (-313) and Fence (-312) pseudo-encodings.
constexpr std::uint32_t ContinuousUpdatesEncoding = 0xFFFFFEC7;
constexpr std::uint32_t FenceEncoding = 0xFFFFFEC8;
Bytes SetPixelFormat8BitBytes();
// A FramebufferUpdateRequest for the frame's top left width x height.
Bytes UpdateRequestBytes(bool incremental, unsigned width, unsigned height);

} // namespace corvex::viewer::test
