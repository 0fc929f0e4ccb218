/*
 * Feeds a viewer session server streams that are oversized, out of range, truncated or not RFB at
 * all, and checks that it stays bounded and then either carries on or closes. Each test builds the
 * server side with the big-endian Put helpers and the RFB message builders, hands it to a
 * ScriptedSession through Deliver, and then inspects the viewer's message state, receive buffer,
 * frame and the host's recorded events. Sessions that must already be running go through Running.
 * Handshake tests open a bare ScriptedSession and wait for it to close. Status and event strings
 * are compared exactly, so any change to their wording must also be made here.
 */
#include "net/TUSocket.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

using Events = std::vector<std::string>;

// Appends count pixels of four bytes each, every byte equal to value, so a pixel of 0x42 reads
// back from the frame as 0x424242.
void PutPixels32(Bytes& out, std::size_t count, std::uint8_t value) {
    out.insert(out.end(), count * 4, value);
}

// A running session at the given size; the stream is delivered whole.
struct Running {
    // ok records whether StartRunning reached the running state at this size and format, and every
    // test asserts it before touching the session.
    explicit Running(int width, int height, const PixelFormat& format = Format32()) {
        ok = s.StartRunning(width, height, format);
    }
    ScriptedSession s;
    bool ok = false;
};

// A server may announce a rectangle far larger than anything it sends in good faith: the
// payload is decoded as it streams in, and the receive buffer never grows to hold it.
TEST(SessionHostileTest, HugeRectanglesStreamThroughABufferThatDoesNotGrow) {
    constexpr std::size_t Streamed = 7 * 1024 * 1024; // more than the buffer holds
    struct Case {
        const char* name;
        Bytes header;
    };
    // Encodings 0, 2 and 4 are Raw, RRE and CoRRE. The RRE and CoRRE headers carry an all-ones
    // 32-bit sub-rectangle count and one background pixel, so only sub-rectangle data follows
    // them.
    Bytes rawHeader = RectHeader(0, 0, 65535, 65535, 0);
    Bytes rreHeader = RectHeader(0, 0, 65535, 65535, 2);
    PutU32(rreHeader, 0xFFFFFFFFu);
    PutPixels32(rreHeader, 1, 0x42);
    Bytes correHeader = RectHeader(0, 0, 255, 255, 4);
    PutU32(correHeader, 0xFFFFFFFFu);
    PutPixels32(correHeader, 1, 0x42);
    for (const Case& c :
         {Case{"Raw 65535 x 65535", rawHeader}, Case{"RRE with 2^32 - 1 sub-rectangles", rreHeader},
          Case{"CoRRE with 2^32 - 1 sub-rectangles", correHeader}}) {
        SCOPED_TRACE(c.name);
        Running r(64, 32);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(1);
        PutBytes(stream, c.header);
        // 7 MiB of zeros is far short of what each header announces (65535 x 65535 x 4 bytes is
        // 17,179,344,900 for Raw), so the session must still be in the middle of the rectangle
        // afterwards.
        stream.resize(stream.size() + Streamed, 0x00);
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_FALSE(r.s.Closed());
        EXPECT_EQ(r.s.viewer.MsgState(), msRectData);
        // Capacity still at InitialCapacity and fewer than 256 KiB held show the payload was
        // consumed as it arrived rather than piled up.
        EXPECT_EQ(r.s.viewer.RecvBuffer().Capacity(), ReceiveBuffer::InitialCapacity);
        EXPECT_LT(r.s.viewer.RecvBuffer().RecvCount(), 256u * 1024u);
    }
}

// A pointer shape announced far larger than any pointer is dropped as it streams in; the
// largest one taken is buffered whole, and neither grows the receive buffer.
TEST(SessionHostileTest, CursorShapesNeverGrowTheReceiveBuffer) {
    constexpr std::size_t Streamed = 7 * 1024 * 1024; // more than the buffer holds
    {
        SCOPED_TRACE("65535 x 65535");
        Running r(64, 32);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(1);
        // A 65535 x 65535 shape is dropped while it streams, so the host must see no cursor change
        // at all.
        PutBytes(stream, RectHeader(0, 0, 65535, 65535, CursorEncoding));
        stream.resize(stream.size() + Streamed, 0x00);
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_FALSE(r.s.Closed());
        EXPECT_EQ(r.s.viewer.MsgState(), msRectData);
        EXPECT_EQ(r.s.viewer.RecvBuffer().Capacity(), ReceiveBuffer::InitialCapacity);
        EXPECT_LT(r.s.viewer.RecvBuffer().RecvCount(), 256u * 1024u);
        EXPECT_TRUE(r.s.host.cursorChanges.empty());
    }
    {
        SCOPED_TRACE("256 x 256");
        Running r(64, 32);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(1);
        PutBytes(stream, RectHeader(0, 0, 256, 256, CursorEncoding));
        // 256 x 256 pixels of 0x42, then the mask: (256 + 7) / 8 = 32 bytes per row times 256
        // rows, all ones so every pixel is opaque.
        PutPixels32(stream, 256 * 256, 0x42);
        stream.resize(stream.size() + 32 * 256, 0xFF);
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_FALSE(r.s.Closed());
        EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 1u);
        EXPECT_EQ(r.s.viewer.RecvBuffer().Capacity(), ReceiveBuffer::InitialCapacity);
        ASSERT_EQ(r.s.host.cursorChanges.size(), 1u);
        ASSERT_TRUE(r.s.host.cursorChanges[0].has_value());
        EXPECT_EQ(r.s.host.cursorChanges[0]->width, 256);
        // The last pixel reads 0xFF424242: opaque alpha from the mask over the 0x42 colour.
        EXPECT_EQ(r.s.host.cursorChanges[0]->argb.at(256 * 256 - 1), 0xFF424242u);
    }
}

// Each case sends an out-of-frame raw rectangle with its full payload, then a 1 x 1 rectangle at
// the origin. Reading 0x333333 there proves the first payload was consumed to its last byte, even
// where none of it was drawn.
TEST(SessionHostileTest, RectanglesReachingOutsideTheFrameAreClipped) {
    struct Case {
        const char* name;
        unsigned x, y, w, h;
        int probeX, probeY; // a pixel the rectangle covers inside the frame, or -1
    };
    for (const Case& c :
         {Case{"too wide", 0, 0, 2000, 1, 1919, 0}, Case{"too tall", 0, 0, 1, 1200, 0, 1079},
          Case{"starts at the corner", 1919, 1079, 2, 2, 1919, 1079},
          Case{"far outside", 65535, 65535, 1, 1, -1, -1},
          Case{"16-bit wrap on x", 65535, 0, 65535, 1, -1, -1}}) {
        SCOPED_TRACE(c.name);
        Running r(1920, 1080);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(2);
        PutBytes(stream, RectHeader(c.x, c.y, c.w, c.h, 0));
        // The count is widened to size_t before multiplying; for the wrap case it comes to 65535
        // pixels, or 262140 bytes.
        PutPixels32(stream, std::size_t{c.w} * c.h, 0x7F);
        PutBytes(stream, RectHeader(0, 0, 1, 1, 0)); // the stream goes on behind it
        PutPixels32(stream, 1, 0x33);
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 1u);
        EXPECT_EQ(r.s.viewer.Frame()->GetPixel(0, 0), 0x333333u);
        if (c.probeX >= 0) {
            EXPECT_EQ(r.s.viewer.Frame()->GetPixel(c.probeX, c.probeY), 0x7F7F7Fu);
        }
        // No case covers pixel (1, 1), so it must still hold zero.
        EXPECT_EQ(r.s.viewer.Frame()->GetPixel(1, 1), 0u);
        // Every copy handed to the host must lie inside the 1920 x 1080 frame.
        for (const auto& copy : r.s.host.copies) {
            EXPECT_LE(copy.srcX + copy.w, 1920);
            EXPECT_LE(copy.srcY + copy.h, 1080);
        }
        EXPECT_FALSE(r.s.Closed());
    }
}

TEST(SessionHostileTest, CopyRectFromOrToOutsideTheFrame) {
    struct Case {
        unsigned dx, dy, w, h, sx, sy;
    };
    // The cases are a source far outside the frame, a destination reaching past the 64 x 64 frame,
    // a 65535 x 65535 copy, and a source running past the right edge (60 + 10 = 70).
    for (const Case& c : {Case{0, 0, 10, 10, 65000, 65000}, Case{60, 60, 10, 10, 0, 0},
                          Case{0, 0, 65535, 65535, 1, 1}, Case{5, 5, 10, 10, 60, 0}}) {
        SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.dx));
        Running r(64, 64);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(2);
        // This fills the frame with 0x40 first. Encoding 1 is CopyRect, whose payload is only the
        // 16-bit source x and y.
        PutBytes(stream, RectHeader(0, 0, 64, 64, 0));
        PutPixels32(stream, 64 * 64, 0x40);
        PutBytes(stream, RectHeader(c.dx, c.dy, c.w, c.h, 1));
        PutU16(stream, c.sx);
        PutU16(stream, c.sy);
        // A second, empty update follows, so two completed updates show the CopyRect neither
        // stalled parsing nor ended it.
        PutBytes(stream, UpdateHeader(0));
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 2u);
        EXPECT_FALSE(r.s.Closed());
    }
}

TEST(SessionHostileTest, HugeServerCutTextIsSkippedAsItStreams) {
    Running r(16, 16);
    ASSERT_TRUE(r.ok);
    r.s.host.clipboard = "kept";
    // 3 MiB, which the status line below prints as 3145728.
    const std::uint32_t length = 3 * 1024 * 1024;
    // Message type 3 and three padding bytes, followed by the 32-bit length and no text yet.
    Bytes stream{3, 0, 0, 0};
    PutU32(stream, length);
    ASSERT_TRUE(r.s.Deliver(stream));
    EXPECT_EQ(r.s.StatusLines(),
              (std::vector<std::string>{"Server Clipboard Text Too Long, Skipped:3145728"}));
    // Fed in pieces, nothing of it piles up in the receive buffer.
    const Bytes piece(256 * 1024, 'x');
    // Twelve 256 KiB pieces cover the announced length exactly, and none of them is kept.
    for (std::uint32_t sent = 0; sent < length; sent += piece.size()) {
        ASSERT_TRUE(r.s.Deliver(piece));
        EXPECT_EQ(r.s.viewer.RecvBuffer().RecvCount(), 0u);
    }
    // An update header right after the skipped text must parse as a new message, and the clipboard
    // set earlier must stay as it was.
    ASSERT_TRUE(r.s.Deliver(UpdateHeader(0)));
    EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 1u);
    EXPECT_EQ(r.s.host.clipboard, "kept");
    EXPECT_FALSE(r.s.Closed());
}

TEST(SessionHostileTest, LengthFieldsOfAllOnes) {
    {
        SCOPED_TRACE("ServerCutText");
        Running r(16, 16);
        ASSERT_TRUE(r.ok);
        // The all-ones length, 4294967295, is followed by only two bytes of text; they are skipped
        // rather than held.
        Bytes stream{3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};
        ASSERT_TRUE(r.s.Deliver(stream));
        EXPECT_EQ(r.s.StatusLines().at(0), "Server Clipboard Text Too Long, Skipped:4294967295");
        EXPECT_EQ(r.s.viewer.RecvBuffer().RecvCount(), 0u);
        // The skip can never finish, so the session stays open until the test disconnects it.
        r.s.viewer.Disconnect();
        EXPECT_TRUE(r.s.Closed());
    }
    {
        SCOPED_TRACE("desktop name");
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        Bytes server = ServerVersion();
        // Security type 1, None, sent as a 32-bit value.
        PutU32(server, 1);
        PutBytes(server, ServerInit(16, 16, Format32(), ""));
        // Drops the last four bytes, the zero name length of the empty name, and writes an
        // all-ones length in their place.
        server.resize(server.size() - 4);
        PutU32(server, 0xFFFFFFFF);
        PutText(server, "name");
        s.Deliver(server);
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.StatusLines().back(), "Desktop Name Too Long!");
        EXPECT_EQ(s.Events().back(), "close");
        // Closing during the handshake leaves no frame behind.
        EXPECT_EQ(s.viewer.Frame(), nullptr);
    }
}

TEST(SessionHostileTest, FrameSizesThatCannotBeShown) {
    struct Case {
        int width, height;
        std::string line;
    };
    // Zero sides and sizes over the limit are refused before any frame exists, and the session
    // closes right after the status line.
    for (const Case& c : {Case{0, 768, "Unsupported Frame Buffer Size:0x768"},
                          Case{1024, 0, "Unsupported Frame Buffer Size:1024x0"},
                          Case{4097, 3072, "Unsupported Frame Buffer Size:4097x3072"},
                          Case{3072, 4097, "Unsupported Frame Buffer Size:3072x4097"},
                          Case{65535, 65535, "Unsupported Frame Buffer Size:65535x65535"}}) {
        SCOPED_TRACE(c.line);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        s.Deliver(NoAuthHandshake(c.width, c.height, Format32()));
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.Events(),
                  (Events{"status:Server Support Version:RFB 003.003\n",
                          "status:no authentication is needed", "status:" + c.line, "close"}));
    }
}

TEST(SessionHostileTest, TheLargestFramesAreShown) {
    // Together with the refused sizes, these agree with a pixel-count cap rather than a per-side
    // one. 5120 x 2160 = 11,059,200 and 4096 x 3072 = 12,582,912 are accepted, while 4097 x 3072 =
    // 12,585,984 is refused, even though 5120 is wider than 4097.
    for (const auto& [width, height] : {std::pair{4096, 3072}, std::pair{5120, 2160}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Running r(width, height);
        ASSERT_TRUE(r.ok);
        ASSERT_NE(r.s.viewer.Frame(), nullptr);
        EXPECT_EQ(r.s.viewer.Frame()->Width(), width);
    }
}

TEST(SessionHostileTest, UnknownMessageTypeEndsTheSession) {
    // Message types the session does not parse, each placed between two empty updates.
    for (const std::uint8_t type : {4, 7, 0xFF}) {
        SCOPED_TRACE(type);
        Running r(16, 16);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(0);
        PutU8(stream, type);
        PutBytes(stream, UpdateHeader(0));
        r.s.Deliver(stream);
        ASSERT_TRUE(r.s.WaitClosed());
        EXPECT_EQ(r.s.Events(),
                  (Events{"status:Unknown Server Message Type:" + std::to_string(type), "close"}));
        // Only the update before the unknown type completes; nothing after it is read.
        EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 1u);
    }
}

TEST(SessionHostileTest, ServerEndsTheConnectionMidRectangle) {
    enum class End { Close, Reset };
    for (const End end : {End::Close, End::Reset}) {
        SCOPED_TRACE(end == End::Close ? "close" : "reset");
        Running r(64, 64);
        ASSERT_TRUE(r.ok);
        Bytes stream = UpdateHeader(1);
        PutBytes(stream, RectHeader(0, 0, 64, 64, 0));
        // Only 100 of the 4096 pixels the rectangle needs arrive before the server side goes away.
        PutPixels32(stream, 100, 0x11);
        ASSERT_TRUE(r.s.Deliver(stream));
        if (end == End::Close)
            r.s.peer.Close();
        else
            r.s.peer.Reset();
        ASSERT_TRUE(r.s.WaitClosed());
        // Whichever way the connection ends, the viewer returns to its initial state, drops the
        // frame and empties the receive buffer.
        EXPECT_EQ(r.s.viewer.SessionState(), vsProtocolVersion);
        EXPECT_EQ(r.s.viewer.Frame(), nullptr);
        EXPECT_EQ(r.s.viewer.RecvBuffer().RecvCount(), 0u);
    }
}

TEST(SessionHostileTest, TruncatedMessagesWaitWithoutHoldingTheLoop) {
    const Bytes update = UpdateHeader(1);
    Bytes midRectangle = UpdateHeader(1);
    PutBytes(midRectangle, RectHeader(0, 0, 4, 4, 0));
    PutPixels32(midRectangle, 5, 0x22);
    Bytes cut{3, 0, 0, 0};
    PutU32(cut, 10);
    for (const Bytes& partial :
         {Bytes(update.begin(), update.begin() + 3), midRectangle, Bytes{1, 0, 0}, cut}) {
        SCOPED_TRACE(partial.size());
        Running r(16, 16);
        ASSERT_TRUE(r.ok);
        // With updates requested on a short delay, more than two further requests show the event
        // loop keeps turning while the parser waits for bytes.
        r.s.viewer.SetFrameUpdateDelay(1);
        r.s.viewer.SetRequestFreames(true);
        ASSERT_TRUE(r.s.Deliver(partial));
        // The loop keeps running: the timer goes on requesting updates.
        const int count = r.s.viewer.UpdateRequestCount();
        ASSERT_TRUE(PumpUntil([&] { return r.s.viewer.UpdateRequestCount() > count + 2; }));
        r.s.viewer.Disconnect();
        EXPECT_TRUE(r.s.Closed());
    }
}

TEST(SessionHostileTest, RawRectangleLargerThanTheInitialBuffer) {
    constexpr int Width = 3840;
    constexpr int Height = 2160;
    Running r(Width, Height);
    ASSERT_TRUE(r.ok);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, Width, Height, 0));
    // 3840 x 2160 x 4 = 33,177,600 bytes arrive in one delivery, and they must decode fully and
    // leave nothing in the buffer.
    PutPixels32(stream, std::size_t{Width} * Height, 0x5A);
    ASSERT_TRUE(r.s.Deliver(stream));
    EXPECT_EQ(r.s.viewer.UpdatesCompleted(), 1u);
    EXPECT_EQ(r.s.viewer.Frame()->GetPixel(Width - 1, Height - 1), 0x5A5A5Au);
    EXPECT_EQ(r.s.viewer.RecvBuffer().RecvCount(), 0u);
}

TEST(SessionHostileTest, PixelSizesTheConverterDoesNotKnowAreNeverAskedFor) {
    PixelFormat odd = Format32();
    odd.bitsPerPixel = 12;
    Running r(8, 8, odd);
    ASSERT_TRUE(r.ok);
    // A 12-bit pixel size is not taken as given; the viewer switches to the eight-bit format, so
    // each pixel below is one byte.
    EXPECT_EQ(r.s.viewer.ActivePixelFormat(), PixelFormat::EightBit());
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 2, 1, 0));
    PutBytes(stream, {0xFF, 0x5A});
    ASSERT_TRUE(r.s.Deliver(stream));
    // The first byte, 0xFF, is drawn as white.
    EXPECT_EQ(r.s.viewer.Frame()->GetPixel(0, 0), 0xFFFFFFu);
}

TEST(SessionHostileTest, StatusHandlerDisconnectingInsideADecoderStep) {
    Running r(16, 16);
    ASSERT_TRUE(r.ok);
    // Any status raised while the update decodes disconnects from inside the handler, and the
    // session must still close and drop the frame.
    r.s.viewer.OnStatus = [](TCorvexVNCViewer& v, std::string) { v.Disconnect(); };
    Bytes stream = UpdateHeader(2);
    // CopyRect of 8 x 8 from (4, 4) onto the origin, overlapping its own source.
    PutBytes(stream, RectHeader(0, 0, 8, 8, 1));
    PutU16(stream, 4);
    PutU16(stream, 4);
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutPixels32(stream, 1, 1);
    r.s.Deliver(stream);
    ASSERT_TRUE(r.s.WaitClosed());
    EXPECT_EQ(r.s.viewer.Frame(), nullptr);
}

// A peer that does not open with "RFB xxx.yyy\n" is no VNC server: the session ends before
// anything is answered, with a line that shows what came instead, its controls escaped.
TEST(SessionHostileTest, PeersThatSpeakNoRfbAreTurnedAway) {
    struct Case {
        std::string opening;
        std::string line;
    };
    // Only the first 12 bytes, the length of an RFB version line, are shown. For example,
    // "HTTP/1.1 400" is 12 bytes, and so is "RFB 3.8" with five line feeds.
    for (const Case& c :
         {Case{"HTTP/1.1 400 Bad Request\r\n", "Not a VNC server: HTTP/1.1 400"},
          Case{"SSH-2.0-OpenSSH_9.2\r\n", "Not a VNC server: SSH-2.0-Open"},
          Case{"RFB 3.8\n\n\n\n\n\n", "Not a VNC server: RFB 3.8\\x0A\\x0A\\x0A\\x0A\\x0A"},
          Case{"RFB 003.008\r", "Not a VNC server: RFB 003.008\\x0D"},
          Case{"rfb 003.008\n", "Not a VNC server: rfb 003.008\\x0A"},
          Case{"RFB 003,008\n", "Not a VNC server: RFB 003,008\\x0A"},
          Case{"\x1B]0;pwn\x07\x1B[2J", "Not a VNC server: \\x1B]0;pwn\\x07\\x1B[2J"}}) {
        SCOPED_TRACE(c.line);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        Bytes server;
        PutText(server, c.opening);
        PutU32(server, 1); // what a security type None would be
        s.Deliver(server);
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.Events(), (Events{"status:" + c.line, "close"}));
        // The viewer writes nothing back to a peer it turns away.
        EXPECT_TRUE(s.peer.Received().empty());
    }
}

// A desktop name is the server's to choose: terminal controls in it (a title change, a
// screen clear, an 8-bit CSI) reach the status line and the name event only escaped. The
// name itself is kept as it came.
TEST(SessionHostileTest, DesktopNamesReachNoOneWithTheirControls) {
    struct Case {
        std::string wire;
        std::string shown;
    };
    for (const Case& c : {Case{"\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
                          Case{"line\none\ttab\x7F", "line\\x0Aone\\x09tab\\x7F"},
                          Case{"caf\xC3\xA9 \xC2\x9B"
                               "31m",
                               "caf\xC3\xA9 \\u009B31m"},
                          Case{"Latin-1 \xE9\x9B"
                               "31m",
                               "Latin-1 \xE9\\x9B31m"}}) {
        SCOPED_TRACE(c.shown);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(16, 16, Format32(), c.wire)));
        ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
        EXPECT_EQ(s.Events(),
                  (Events{"status:Server Support Version:RFB 003.003\n",
                          "status:no authentication is needed", "framesize:16x16",
                          "status:HostName: " + c.shown, "hostname:" + c.shown, "connected"}));
        // HostName keeps the bytes unescaped; only what is shown gets escaped.
        EXPECT_EQ(s.viewer.HostName(), c.wire);
    }
}

} // namespace
} // namespace corvex::viewer::test
