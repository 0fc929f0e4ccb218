/*
 * Drives a viewer under test through a scripted RFB session over LoopbackPeer. The constructor
 * records each viewer callback as a text event. Open connects and accepts; StartRunning feeds a
 * no-auth handshake and waits for the client's full reply; BeginRun completes one blank update so
 * later checks start from a known frame. Deliver writes server bytes in pieces and pumps until the
 * viewer's socket has read each one. The free functions build the expected server and client
 * handshake bytes.
 */
#include "rfb/ScriptedSession.h"

#include "net/TUSocket.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {

std::vector<Cuts> EveryDelivery(std::size_t n) {
    // For n = 4 this gives whole, byte by byte {1, 2, 3}, then the single splits {1}, {2} and {3};
    // n of 0 or 1 gives whole alone.
    std::vector<Cuts> all{{}};
    Cuts bytewise;
    for (std::size_t k = 1; k < n; ++k)
        bytewise.push_back(k);
    if (!bytewise.empty())
        all.push_back(bytewise);
    for (std::size_t k = 1; k < n; ++k)
        all.push_back({k});
    return all;
}

std::string Describe(const Cuts& cuts) {
    if (cuts.empty())
        return "whole";
    if (cuts.size() > 1)
        return "byte by byte";
    return "split at " + std::to_string(cuts.front());
}

ScriptedSession::ScriptedSession() {
    viewer.OnStatus = [this](TCorvexVNCViewer&, std::string text) {
        events_.push_back("status:" + text);
    };
    viewer.OnConnectError = [this](TCorvexVNCViewer&, std::string text) {
        events_.push_back("error:" + text);
    };
    viewer.OnAuthFail = [this](TCorvexVNCViewer&) { events_.push_back("authfail"); };
    viewer.OnFrameSize = [this](TCorvexVNCViewer&, int w, int h) {
        events_.push_back("framesize:" + std::to_string(w) + "x" + std::to_string(h));
    };
    viewer.OnHostName = [this](TCorvexVNCViewer&, std::string name) {
        events_.push_back("hostname:" + name);
    };
    viewer.OnConnected = [this](TCorvexVNCViewer&) { events_.push_back("connected"); };
    viewer.OnConnectClose = [this](TCorvexVNCViewer&) {
        events_.push_back("close");
        // Counted apart from events_, which StartRunning and BeginRun clear.
        ++closes_;
    };
}

bool ScriptedSession::Open() {
    viewer.SetServer("127.0.0.1");
    viewer.SetPort(peer.Port());
    viewer.Connect();
    return peer.Accept() &&
           PumpUntil([this] { return viewer.SessionState() == vsProtocolVersion || Closed(); }) &&
           !Closed();
}

bool ScriptedSession::StartRunning(int width, int height, const PixelFormat& format) {
    if (!Open() || !Deliver(NoAuthHandshake(width, height, format)) ||
        !PumpUntil([this] { return viewer.SessionRunning(); }))
        return false;
    // The viewer sends SetPixelFormat only when it settled on a format other than the one offered.
    const bool eightBit = viewer.ActivePixelFormat() != format;
    // The extended clipboard's pseudo-encoding adds one encoding to SetEncodings.
    const std::size_t expected = ClientHandshakeNone(eightBit, 0, false, viewer.LocalCursor(),
                                                     viewer.Pacing() == UpdatePacing::Pipelined)
                                     .size() +
                                 (viewer.ExtendedClipboard() ? 4 : 0);
    if (!peer.WaitReceived(expected))
        return false;
    // Marks where the client's post-handshake bytes begin, for SentSinceStart.
    handshakeSent_ = expected;
    events_.clear();
    host.ClearDrawing();
    return true;
}

bool ScriptedSession::BeginRun() {
    const int width = viewer.FrameWidth();
    const int height = viewer.FrameHeight();
    Bytes blank = UpdateHeader(1);
    PutBytes(blank, RectHeader(0, 0, width, height, 0));
    // Zero pixels for the whole frame: 4x2 at 4 bytes per pixel adds 32 bytes after the headers.
    blank.resize(blank.size() + static_cast<std::size_t>(width) * height * viewer.BytesPerPixel());
    const std::uint64_t before = viewer.UpdatesCompleted();
    // Exactly one more completed update shows that the viewer took the blank frame whole.
    if (!Deliver(blank) || viewer.UpdatesCompleted() != before + 1)
        return false;
    events_.clear();
    host.ClearDrawing();
    runStart_ = viewer.UpdatesCompleted();
    return true;
}

Bytes ScriptedSession::SentSinceStart() {
    const Bytes& all = peer.Received();
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(handshakeSent_), all.end());
}

bool ScriptedSession::Deliver(const Bytes& stream, const Cuts& cuts) {
    std::size_t start = 0;
    // Cuts are offsets in rising order: {2, 5} on 8 bytes writes [0,2), then [2,5), then [5,8).
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : stream.size();
        if (!peer.Write(Bytes(stream.begin() + start, stream.begin() + end)))
            return false;
        // delivered_ accumulates across all calls, matching the socket's running ReadCount.
        delivered_ += end - start;
        const bool read = PumpUntil([this] {
            return Closed() || static_cast<std::size_t>(viewer.Socket().ReadCount()) >= delivered_;
        });
        // If the session closed, the remaining pieces are skipped and true is returned; a time-out
        // returns false.
        if (!read || Closed())
            return read;
        start = end;
    }
    return true;
}

bool ScriptedSession::WaitClosed() {
    return PumpUntil([this] { return Closed(); });
}

std::vector<std::string> ScriptedSession::StatusLines() const {
    std::vector<std::string> lines;
    for (const std::string& e : events_)
        if (e.rfind("status:", 0) == 0)
            lines.push_back(e.substr(7));
    return lines;
}

Bytes ServerInit(int width, int height, const PixelFormat& format, const std::string& name) {
    Bytes wire(PixelFormat::WireSize);
    format.ToWire(wire.data());
    return support::ServerInit(width, height, wire, name);
}

Bytes NoAuthHandshake(int width, int height, const PixelFormat& format, const std::string& name) {
    Bytes out = ServerVersion();
    // Security type 1, None, sent as a 32-bit value as RFB 3.3 does.
    PutU32(out, 1);
    PutBytes(out, ServerInit(width, height, format, name));
    return out;
}

Bytes SetEncodingsBytes(std::uint32_t encoding, bool localCursor, bool pipelined) {
    // Type 2, padding, then the encoding count as a 16-bit field: 2, plus 1 for the cursor and 2
    // for continuous updates and fences.
    Bytes out{2, 0, 0, static_cast<std::uint8_t>(2 + (localCursor ? 1 : 0) + (pipelined ? 2 : 0))};
    PutU32(out, encoding);
    PutU32(out, DesktopSizeEncoding);
    if (localCursor)
        PutU32(out, CursorEncoding);
    if (pipelined) {
        PutU32(out, ContinuousUpdatesEncoding);
        PutU32(out, FenceEncoding);
    }
    return out;
}

Bytes SetPixelFormat8BitBytes() {
    return {0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0};
}

Bytes UpdateRequestBytes(bool incremental, unsigned width, unsigned height) {
    // Type 3, the incremental flag, then x and y of 0 before the size.
    Bytes out{3, static_cast<std::uint8_t>(incremental ? 1 : 0), 0, 0, 0, 0};
    PutU16(out, width);
    PutU16(out, height);
    return out;
}

Bytes ClientHandshakeNone(bool eightBit, std::uint32_t encoding, bool shared, bool localCursor,
                          bool pipelined) {
    Bytes out;
    PutText(out, "RFB 003.003");
    PutU8(out, 0);
    // ClientInit's shared flag.
    PutU8(out, shared ? 1 : 0);
    if (eightBit)
        PutBytes(out, SetPixelFormat8BitBytes());
    PutBytes(out, SetEncodingsBytes(encoding, localCursor, pipelined));
    return out;
}

} // namespace corvex::viewer::test
