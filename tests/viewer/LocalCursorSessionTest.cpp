/*
 * Checks the viewer's local cursor against a scripted server: whether SetEncodings asks for cursor
 * shapes, what a switch during a session sends, and how cursor rectangles are handled. Each test
 * drives a ScriptedSession, which delivers server bytes to the viewer and reads back from the peer
 * what the viewer sent. host.cursorChanges records each pointer the viewer hands to the host: a
 * CursorShape to show, an empty shape for no pointer, or nullopt for the host's own pointer.
 * Cursor rectangles are followed by a one-pixel marker, so a decoder that reads too few or too
 * many bytes shows up as a wrong marker pixel or a stalled update.
 */
#include "models/CursorModel.h"
#include "net/TUSocket.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"
#include "viewer/decoders/CursorDecoder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::viewer::test {
namespace {

using cursor_model::ExpectedShape;
using cursor_model::MadeUpPayload;
using PointerChanges = std::vector<std::optional<CursorShape>>;

// The non-incremental request for the whole frame: type 3, incremental flag 0 and origin (0, 0) in
// the six fixed bytes, then width and height as 16-bit values.
Bytes FullUpdateRequest(unsigned width, unsigned height) {
    Bytes out{3, 0, 0, 0, 0, 0};
    PutU16(out, width);
    PutU16(out, height);
    return out;
}

// One pixel at (0, 0) in Format16(), behind the rectangles under test: the stream goes on.
void PutMarker(Bytes& stream) {
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutBytes(stream, {0x1F, 0xF8});
}
// The marker's bytes 0x1F 0xF8 in Format16() read back as this magenta, the same value
// PixelConverterTest expects for Rgb565Magenta.
constexpr std::uint32_t MarkerColour = 0xFF00FF;

// Every pixel of the frame but (0, 0) is still black.
bool RestIsBlack(const FrameBitmap& frame) {
    // Relies on a new frame starting all black; any other nonzero pixel means a cursor rectangle
    // was painted into the frame instead of going to the host.
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            if ((x != 0 || y != 0) && frame.GetPixel(x, y) != 0)
                return false;
    return true;
}

TEST(LocalCursorSessionTest, SetEncodingsAsksForTheCursorOnlyWhenItIsOn) {
    struct Case {
        const char* name;
        bool localCursor;
        Bytes setEncodings; // after the version reply and ClientInit
    };
    // The two expected messages differ only in the entry count and one more four-byte encoding at
    // the end of the "on" list.
    for (const Case& c :
         {Case{
              "on", true, {2, 0, 0, 3, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x11}},
          Case{"off", false, {2, 0, 0, 2, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.viewer.SetLocalCursor(c.localCursor);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 32, Format32())));
        // Both cases open with the same version reply and two zero bytes, so only the SetEncodings
        // tail tells them apart.
        Bytes expected;
        PutText(expected, "RFB 003.003");
        PutU8(expected, 0);
        PutU8(expected, 0);
        PutBytes(expected, c.setEncodings);
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
    }
}

TEST(LocalCursorSessionTest, SwitchingDuringASessionAnnouncesItAndAsksForTheWholeFrame) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(64, 32, Format32()));
    // StartRunning leaves the local cursor on, so the first real switch below is to off.
    EXPECT_TRUE(s.viewer.LocalCursor());
    s.viewer.SetLocalCursor(true); // unchanged: nothing goes
    // Turning it off hands the pointer back to the host, recorded as a single nullopt.
    s.viewer.SetLocalCursor(false);
    EXPECT_EQ(s.host.cursorChanges, (PointerChanges{std::nullopt}));
    s.viewer.SetLocalCursor(true);
    // Each real switch sends its SetEncodings followed by a full-frame request; the unchanged
    // SetLocalCursor(true) above adds nothing to this sequence.
    Bytes expected = SetEncodingsBytes(5, false);
    PutBytes(expected, FullUpdateRequest(64, 32));
    PutBytes(expected, SetEncodingsBytes(5, true));
    PutBytes(expected, FullUpdateRequest(64, 32));
    // Waits until at least the expected number of bytes has gone out after the handshake, then
    // compares exactly, so an extra message already sent fails the check.
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
}

// The shape goes to the host whole, however the stream is cut; the frame is not touched,
// though the hot spot lies inside it.
TEST(LocalCursorSessionTest, ShapeReachesTheHostAndNotTheFrame) {
    // A 9x3 shape whose hot spot is the rectangle's (4, 2), inside the 16x8 frame.
    const Bytes payload = MadeUpPayload(Format16(), 9, 3, 99);
    const CursorShape expected = ExpectedShape(Format16(), 9, 3, 4, 2, payload);
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, RectHeader(4, 2, 9, 3, CursorEncoding));
    PutBytes(stream, payload);
    PutMarker(stream);
    // EveryDelivery yields each way of cutting the stream into deliveries, so the decoder must
    // resume mid-header and mid-payload alike.
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        ASSERT_TRUE(s.StartRunning(16, 8, Format16()));
        ASSERT_TRUE(s.BeginRun());
        ASSERT_TRUE(s.Deliver(stream, cuts));
        EXPECT_EQ(s.host.cursorChanges, (PointerChanges{expected}));
        EXPECT_EQ(s.UpdatesInRun(), 1u);
        EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), MarkerColour);
        EXPECT_TRUE(RestIsBlack(*s.viewer.Frame()));
        EXPECT_TRUE(s.Events().empty());
    }
}

TEST(LocalCursorSessionTest, EmptyAndOversizedShapes) {
    struct Case {
        const char* name;
        unsigned w, h;
        PointerChanges changes;
        std::vector<std::string> statusLines;
    };
    // An empty 0x0 shape is passed on as an empty CursorShape, while a side over MaxSide gives
    // nullopt and a status line in which MaxSide + 1 prints as 257.
    for (const Case& c : {Case{"empty: no pointer", 0, 0, {CursorShape{}}, {}},
                          Case{"too wide: the host's own pointer",
                               CursorDecoder::MaxSide + 1,
                               2,
                               {std::nullopt},
                               {"Cursor Shape Too Large, Skipped:257x2"}},
                          Case{"too tall: the host's own pointer",
                               3,
                               CursorDecoder::MaxSide + 1,
                               {std::nullopt},
                               {"Cursor Shape Too Large, Skipped:3x257"}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        ASSERT_TRUE(s.StartRunning(16, 8, Format16()));
        ASSERT_TRUE(s.BeginRun());
        Bytes stream = UpdateHeader(2);
        PutBytes(stream, RectHeader(1, 1, c.w, c.h, CursorEncoding));
        // The payload is built for the stated size even when the shape is refused, so the decoder
        // must skip exactly those bytes for the marker to land.
        PutBytes(stream, MadeUpPayload(Format16(), c.w, c.h, 5));
        PutMarker(stream);
        ASSERT_TRUE(s.Deliver(stream));
        EXPECT_EQ(s.host.cursorChanges, c.changes);
        EXPECT_EQ(s.StatusLines(), c.statusLines);
        EXPECT_FALSE(s.Closed());
        EXPECT_EQ(s.UpdatesInRun(), 1u);
        EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), MarkerColour);
    }
}

// A shape that comes all the same (sent before the server learnt of the switch) is read past
// and not shown.
TEST(LocalCursorSessionTest, WhenOffAShapeIsReadPastAndNotShown) {
    ScriptedSession s;
    s.viewer.SetLocalCursor(false);
    ASSERT_TRUE(s.StartRunning(16, 8, Format16()));
    ASSERT_TRUE(s.BeginRun());
    // Drops whatever the setup recorded, so the check below sees only what the shape causes.
    s.host.cursorChanges.clear();
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, RectHeader(1, 1, 5, 5, CursorEncoding));
    PutBytes(stream, MadeUpPayload(Format16(), 5, 5, 3));
    PutMarker(stream);
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_TRUE(s.host.cursorChanges.empty());
    EXPECT_EQ(s.UpdatesInRun(), 1u);
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), MarkerColour);
}

// A shape under way when another pixel format is chosen was sent in the format its update
// began in: it is read and shown in that one, and the stream stays in step.
TEST(LocalCursorSessionTest, ShapeUnderWayKeepsItsFormatAcrossAPixelFormatSwitch) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(16, 8, Format32()));
    ASSERT_TRUE(s.BeginRun());
    Bytes stream = UpdateHeader(2);
    PutBytes(stream, RectHeader(1, 1, 4, 4, CursorEncoding));
    const Bytes payload = MadeUpPayload(Format32(), 4, 4, 11);
    PutBytes(stream, payload);
    // The cut falls three bytes before the end of the cursor payload, so the switch to VNC8Bit
    // happens with the shape half read.
    const std::size_t cut = stream.size() - 3;
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutBytes(stream, {0xFF, 0xFF, 0xFF, 0x00}); // still in the 32-bit format
    ASSERT_TRUE(s.Deliver(Bytes(stream.begin(), stream.begin() + cut)));
    s.viewer.SetPixelFormat(VNC8Bit);
    // The last three payload bytes and the marker must still be parsed in the 32-bit format for
    // the marker to land.
    ASSERT_TRUE(s.Deliver(Bytes(stream.begin() + cut, stream.end())));
    EXPECT_EQ(s.host.cursorChanges,
              (PointerChanges{ExpectedShape(Format32(), 4, 4, 1, 1, payload)}));
    EXPECT_EQ(s.UpdatesInRun(), 1u);
    // The marker's bytes FF FF FF 00 in the 32-bit format read back as white.
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), 0xFFFFFFu);
}

TEST(LocalCursorSessionTest, TheHostsPointerReturnsWhenTheSessionEnds) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(16, 8, Format16()));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 2, 1, CursorEncoding));
    // A 2x1 shape in Format16(): two 16-bit pixels, then one mask byte for its single row.
    PutBytes(stream, {1, 2, 3, 4, 0xC0});
    ASSERT_TRUE(s.Deliver(stream));
    ASSERT_EQ(s.host.cursorChanges.size(), 1u);
    // Closing from the server side ends the session, after which the host's own pointer must come
    // back as a second change.
    s.peer.Close();
    ASSERT_TRUE(s.WaitClosed());
    ASSERT_EQ(s.host.cursorChanges.size(), 2u);
    EXPECT_EQ(s.host.cursorChanges.back(), std::nullopt);
}

} // namespace
} // namespace corvex::viewer::test
