/*
 * Checks the client-to-server messages a TCorvexVNCViewer sends once a ScriptedSession has brought
 * it to a running session: SetEncodings for each codec, update requests, SetPixelFormat, and the
 * timer that drives update requests. Most tests compare the bytes the peer received since the
 * handshake ended with bytes built by the shared helpers, pumping the event loop until enough
 * bytes have arrived. Setters called outside a session are checked to only store their values.
 */
#include "net/TUSocket.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

// Builds a SetPixelFormat message: type 0 and three padding bytes, then the PixelFormat::WireSize
// bytes that ToWire writes for the format.
Bytes SetPixelFormatBytes(const PixelFormat& format) {
    Bytes out{0, 0, 0, 0};
    Bytes wire(PixelFormat::WireSize);
    format.ToWire(wire.data());
    PutBytes(out, wire);
    return out;
}

TEST(SessionClientMessagesTest, SetEncodingsForEveryCodec) {
    struct Case {
        TVNCCodec codec;
        Bytes bytes;
    };
    // Each expected message is type 2, one padding byte, a big-endian 16-bit count, then that many
    // big-endian 32-bit encodings. RAW, for example, gives count 2, encoding 0, then 0xFFFFFF21,
    // which follows the codecs in every list here. Tight adds 0xFFFFFF02 (-254) at the end, and
    // Auto's count of 9 covers seven codecs plus those two.
    for (const Case& c :
         {Case{vncRAW, {2, 0, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncCopyRect, {2, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncRRE, {2, 0, 0, 2, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncCoRRE, {2, 0, 0, 2, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncHextile, {2, 0, 0, 2, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncZRLE, {2, 0, 0, 2, 0, 0, 0, 16, 0xFF, 0xFF, 0xFF, 0x21}},
          Case{vncTight, {2, 0, 0, 3, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x02}},
          // Tight first, then the others as fallbacks.
          Case{vncAuto, {2, 0, 0, 9, 0,    0,    0,    7,    0,    0,    0,    16,  0, 0,
                         0, 5, 0, 0, 0,    1,    0,    0,    0,    4,    0,    0,   0, 2,
                         0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x02}}}) {
        SCOPED_TRACE(static_cast<int>(c.codec));
        ScriptedSession s;
        s.viewer.SetLocalCursor(false); // the server draws its pointer: no Cursor encoding
        ASSERT_TRUE(s.StartRunning(1024, 768, Format32()));
        // In a running session SetCodec sends SetEncodings at once. The wait is by byte count, so
        // the exact comparison after it also shows that nothing else went out.
        s.viewer.SetCodec(c.codec);
        ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= c.bytes.size(); }));
        EXPECT_EQ(s.SentSinceStart(), c.bytes);
        EXPECT_EQ(s.viewer.Codec(), c.codec);
    }
}

// Tight with a JPEG quality: the quality level's pseudo-encoding (-32 + quality) goes before
// the compression level's (-256 + 2).
TEST(SessionClientMessagesTest, TightAnnouncesItsJpegQuality) {
    ScriptedSession s;
    s.viewer.SetLocalCursor(false);
    ASSERT_TRUE(s.StartRunning(1024, 768, Format32()));
    s.viewer.SetJpegQuality(5);
    s.viewer.SetCodec(vncTight);
    // Against the plain Tight list the count grows from 3 to 4, and 0xFFFFFFE5 (-32 + 5) sits
    // between 0xFFFFFF21 and 0xFFFFFF02.
    const Bytes expected{2,    0,    0,    4,    0,    0,    0,    7,    0xFF, 0xFF,
                         0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0xE5, 0xFF, 0xFF, 0xFF, 0x02};
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
}

TEST(SessionClientMessagesTest, UpdateRequestsFullThenIncremental) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(1024, 768, Format32()));
    // The first request of the session is non-incremental and the later ones are incremental, so
    // these two calls give one full request and one incremental request.
    s.viewer.RequestUpdate();
    s.viewer.RequestUpdate();
    // A refresh the user asks for is a full one, once.
    s.viewer.RequestFullUpdate();
    s.viewer.RequestUpdate();
    Bytes expected = UpdateRequestBytes(false, 1024, 768);
    PutBytes(expected, UpdateRequestBytes(true, 1024, 768));
    PutBytes(expected, UpdateRequestBytes(false, 1024, 768));
    PutBytes(expected, UpdateRequestBytes(true, 1024, 768));
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
    EXPECT_EQ(expected[6], 0x04); // a width of 1024 goes out as 04 00
    EXPECT_EQ(expected[7], 0x00);
    // Every request is counted, including the full one from RequestFullUpdate.
    EXPECT_EQ(s.viewer.UpdateRequestCount(), 4);
}

TEST(SessionClientMessagesTest, NothingIsSentWithoutAConnection) {
    RecordingHost host;
    TCorvexVNCViewer v(host);
    // With no connection, RequestUpdate neither sends nor counts a request, and SetCodec only
    // stores the codec.
    v.RequestUpdate();
    v.SetCodec(vncRAW);
    EXPECT_EQ(v.UpdateRequestCount(), 0);
    EXPECT_EQ(v.Codec(), vncRAW);
    // 8-bit takes effect at once; VNCAuto outside a session changes nothing but the property.
    v.SetPixelFormat(VNC8Bit);
    EXPECT_EQ(v.ActivePixelFormat(), PixelFormat::EightBit());
    EXPECT_EQ(v.BytesPerPixel(), 1);
    v.SetPixelFormat(VNCAuto);
    EXPECT_EQ(v.PixelFormat(), VNCAuto);
    EXPECT_EQ(v.ActivePixelFormat(), PixelFormat::EightBit());
}

TEST(SessionClientMessagesTest, PixelFormatSwitchesDuringASession) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format16()));
    s.viewer.SetPixelFormat(VNC8Bit);
    s.viewer.SetPixelFormat(VNCAuto);
    // Each change asks for the whole screen again, so that it shows in the new format.
    Bytes expected = SetPixelFormat8BitBytes();
    PutBytes(expected, UpdateRequestBytes(false, 64, 32));
    PutBytes(expected, SetPixelFormatBytes(Format16()));
    PutBytes(expected, UpdateRequestBytes(false, 64, 32));
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
    // After Auto the active format is the server's 16-bit one again, so each pixel is 2 bytes.
    EXPECT_EQ(s.viewer.ActivePixelFormat(), Format16());
    EXPECT_EQ(s.viewer.BytesPerPixel(), 2);

    // Pixels now arrive in the server's format again.
    Bytes stream = UpdateHeader(1);
    // One raw rectangle (encoding 0), 1x1 at the origin. Its two bytes are one pixel in the
    // server's 16-bit format, and the frame stores it as 0x00FF00FF.
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutBytes(stream, {0x1F, 0xF8});
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), 0x00FF00FFu);
}

// The server's own format goes back as ServerInit gave it, its three padding bytes included.
TEST(SessionClientMessagesTest, AutoEchoesTheServersPaddingBytes) {
    ScriptedSession s;
    ASSERT_TRUE(s.Open());
    Bytes handshake = NoAuthHandshake(64, 32, Format16());
    // Offset of the pixel format's padding: the server's version, the 4-byte security type,
    // ServerInit's two 16-bit sizes (4 bytes), then the 13 format bytes that come before the
    // padding.
    const std::size_t padding = ServerVersion().size() + 4 + 4 + 13;
    handshake[padding] = 0xA1;
    handshake[padding + 1] = 0xB2;
    handshake[padding + 2] = 0xC3;
    ASSERT_TRUE(s.Deliver(handshake));
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
    s.viewer.SetPixelFormat(VNC8Bit);
    s.viewer.SetPixelFormat(VNCAuto);
    Bytes echoed = SetPixelFormatBytes(Format16());
    // Overwrites the last three bytes of the expected message, its padding, with the values
    // planted in ServerInit.
    std::copy_n(Bytes{0xA1, 0xB2, 0xC3}.begin(), 3, echoed.end() - 3);
    // std::search is used because the echoed message sits among the 8-bit SetPixelFormat and the
    // update requests; only its presence is checked.
    EXPECT_TRUE(PumpUntil([&] {
        const Bytes& sent = s.peer.Received();
        return std::search(sent.begin(), sent.end(), echoed.begin(), echoed.end()) != sent.end();
    }));
}

TEST(SessionClientMessagesTest, AutoKeepsEightBitForAColourMappedServer) {
    // A colour-mapped server format cannot be shown, so the control stays at 8-bit. Auto then
    // still sends the 8-bit SetPixelFormat and a full update request.
    PixelFormat colourMapped = PixelFormat::EightBit();
    colourMapped.trueColour = 0;
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, colourMapped));
    s.viewer.SetPixelFormat(VNCAuto);
    Bytes expected = SetPixelFormat8BitBytes();
    PutBytes(expected, UpdateRequestBytes(false, 64, 32));
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
    EXPECT_EQ(s.viewer.ActivePixelFormat(), PixelFormat::EightBit());
}

TEST(SessionClientMessagesTest, TimerRequestsUpdatesWhileRunningOnly) {
    ScriptedSession s;
    s.viewer.SetFrameUpdateDelay(5);
    s.viewer.SetRequestFreames(true);
    ASSERT_TRUE(s.Open());
    // Ticks during the handshake send nothing.
    Bytes server = NoAuthHandshake(1024, 768, Format32());
    // The first 16 bytes are the version and the security type. The handshake therefore stops
    // short of ServerInit while 50 ms of timer ticks pass.
    ASSERT_TRUE(s.Deliver(Bytes(server.begin(), server.begin() + 16)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(s.viewer.UpdateRequestCount(), 0);
    ASSERT_TRUE(s.Deliver(Bytes(server.begin() + 16, server.end())));

    // Each update request is 10 bytes. With a 5 ms delay, the first three requests follow the
    // client handshake: the first is full and the next is incremental.
    const std::size_t handshake = ClientHandshakeNone(false, 5).size();
    ASSERT_TRUE(s.peer.WaitReceived(handshake + 3 * 10));
    const Bytes& sent = s.peer.Received();
    EXPECT_EQ(Bytes(sent.begin() + handshake, sent.begin() + handshake + 10),
              UpdateRequestBytes(false, 1024, 768));
    EXPECT_EQ(Bytes(sent.begin() + handshake + 10, sent.begin() + handshake + 20),
              UpdateRequestBytes(true, 1024, 768));

    // Switched off: no more requests.
    s.viewer.SetRequestFreames(false);
    const int count = s.viewer.UpdateRequestCount();
    PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(s.viewer.UpdateRequestCount(), count);
    // Turning requests back on restarts the timer without reconnecting.
    s.viewer.SetRequestFreames(true);
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.UpdateRequestCount() > count; }));
}

TEST(SessionClientMessagesTest, TimerStaysOffUntilItsSettersRun) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
    // RequestFreames is on by default, yet the timer only starts once one of its setters runs
    // while the delay is above 0.
    EXPECT_TRUE(s.viewer.RequestFreames());
    EXPECT_FALSE(s.viewer.UpdateTimerRunning());
    s.viewer.SetFrameUpdateDelay(0);
    s.viewer.SetRequestFreames(true);
    EXPECT_FALSE(s.viewer.UpdateTimerRunning()); // an interval of 0 never fires
    s.viewer.SetFrameUpdateDelay(1);
    EXPECT_TRUE(s.viewer.UpdateTimerRunning());
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.UpdateRequestCount() > 0; }));
}

} // namespace
} // namespace corvex::viewer::test
