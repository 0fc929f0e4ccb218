/*
 * Feeds scripted server messages into a running viewer session and checks what the frame, the host
 * and the receive state show afterwards. Most tests build a byte stream with the update and
 * rectangle header helpers, then hand it to ForEveryDelivery. That function replays the stream
 * over one session once per way of splitting it into chunks, so no result may depend on where the
 * chunk boundaries fall. Expected colours go through Colour, which keeps red in the low byte,
 * while PutPixel32 writes pixels in the wire's blue-first order. The pixel-format tests switch
 * formats between deliveries to check that an update already begun is read to its end in the
 * format it started in.
 */
#include "models/ZrleModel.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <functional>
#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

using Check = std::function<void(ScriptedSession&)>;
using Events = std::vector<std::string>;

// Delivers the stream in every way worth trying, each run on a freshly blanked frame of one
// running session.
void ForEveryDelivery(int width, int height, const PixelFormat& format, const Bytes& stream,
                      const Check& check,
                      const std::function<void(ScriptedSession&)>& setUp = nullptr) {
    // One session serves every delivery, and BeginRun before each run is what resets it; setUp
    // runs after that reset, so per-run state such as the host clipboard is not wiped before the
    // stream arrives.
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(width, height, format));
    // EveryDelivery yields the chunk splits for a stream of this length, and SCOPED_TRACE puts the
    // failing split into any assertion message.
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        ASSERT_TRUE(s.BeginRun());
        if (setUp)
            setUp(s);
        ASSERT_TRUE(s.Deliver(stream, cuts));
        check(s);
    }
}

// A 32-bit pixel (red at 16, green at 8, blue at 0) as it goes on the wire.
void PutPixel32(Bytes& out, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Little-endian with blue at shift 0: blue goes first and a zero padding byte last, so r=1,
    // g=2, b=3 goes out as 03 02 01 00.
    out.insert(out.end(), {b, g, r, 0});
}

std::uint32_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Frame pixels keep red in the low byte, the opposite of the wire order, so Colour(0x10, 0x20,
    // 0x30) is 0x00302010.
    return r | (g << 8) | (b << 16);
}

TEST(SessionReceptionTest, RawRectangleIsDrawnAndShownAtOnce) {
    Bytes stream = UpdateHeader(1);
    // Rectangle at x 2, y 1, 3 wide and 2 high, encoding 0. Its six pixels land at (2 + i % 3, 1 +
    // i / 3), so i = 4 is (3, 2).
    PutBytes(stream, RectHeader(2, 1, 3, 2, 0));
    for (int i = 0; i < 6; ++i)
        PutPixel32(stream, static_cast<std::uint8_t>(10 * i), 0x80, static_cast<std::uint8_t>(i));
    ForEveryDelivery(8, 6, Format32(), stream, [](ScriptedSession& s) {
        const FrameBitmap& f = *s.viewer.Frame();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(f.GetPixel(2 + i % 3, 1 + i / 3), Colour(static_cast<std::uint8_t>(10 * i),
                                                               0x80, static_cast<std::uint8_t>(i)));
        // Columns 1 and 5 lie just left and right of the rectangle and must stay blank.
        EXPECT_EQ(f.GetPixel(1, 1), 0u);
        EXPECT_EQ(f.GetPixel(5, 1), 0u);
        ASSERT_EQ(s.host.copies.size(), 1u);
        // Exactly one copy reaches the host, covering the rectangle's own area, once the
        // single-rectangle update ends.
        EXPECT_EQ(s.host.copies[0], (RecordingHost::Copy{&f, 2, 1, 3, 2, 2, 1}));
        EXPECT_EQ(s.UpdatesInRun(), 1u);
        EXPECT_EQ(s.viewer.RectsTotal(), 1);
        EXPECT_EQ(s.viewer.RectsDone(), 1);
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
        // All three receive counters back at zero show that the whole stream was consumed and the
        // buffer rewound.
        EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);
        EXPECT_EQ(s.viewer.RecvBuffer().RecvReadPos(), 0u);
        EXPECT_EQ(s.viewer.RecvBuffer().RecvWritePos(), 0u);
    });
}

TEST(SessionReceptionTest, PixelConversionAtEveryDepth) {
    struct Case {
        const char* name;
        PixelFormat format;
        Bytes pixel;
        std::uint32_t colour;
    };
    // Expected colours are in Colour's order, red low. 16-bit 1F F8 reads as 0xF81F, giving red 31
    // and blue 31 (both at their 5-bit maximum, so 0xFF) and green 0. 32-bit 10 20 30 00 reads as
    // 0x00302010, with red 0x30 at shift 16, which Colour places as 0x00102030.
    for (const Case& c : {Case{"8-bit white", PixelFormat::EightBit(), {0xFF}, 0x00FFFFFF},
                          Case{"8-bit 0x01", PixelFormat::EightBit(), {0x01}, 0x00000024},
                          Case{"8-bit 0x5A", PixelFormat::EightBit(), {0x5A}, 0x00556D48},
                          Case{"16-bit magenta", Format16(), {0x1F, 0xF8}, 0x00FF00FF},
                          Case{"16-bit green", Format16(), {0xE0, 0x07}, 0x0000FF00},
                          Case{"32-bit", Format32(), {0x10, 0x20, 0x30, 0x00}, 0x00102030}}) {
        SCOPED_TRACE(c.name);
        Bytes stream = UpdateHeader(1);
        // One 1x1 rectangle at (1, 0), so only the converted pixel changes and (0, 0) is left
        // alone.
        PutBytes(stream, RectHeader(1, 0, 1, 1, 0));
        PutBytes(stream, c.pixel);
        ForEveryDelivery(2, 1, c.format, stream, [&](ScriptedSession& s) {
            EXPECT_EQ(s.viewer.Frame()->GetPixel(1, 0), c.colour);
        });
    }
}

TEST(SessionReceptionTest, EightBitColourIsAskedForAndDecoded) {
    ScriptedSession s;
    // The 8-bit format is set before starting, though the server announces Format32, so the viewer
    // reads one byte per pixel from then on.
    s.viewer.SetPixelFormat(VNC8Bit);
    ASSERT_TRUE(s.StartRunning(2, 1, Format32()));
    EXPECT_EQ(s.viewer.BytesPerPixel(), 1);
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 2, 1, 0));
    PutBytes(stream, {0x5A, 0xFF});
    ASSERT_TRUE(s.Deliver(stream));
    // In Colour's order, 0x00556D48 is red 0x48, green 0x6D, blue 0x55, the same value
    // PixelConversionAtEveryDepth expects for 0x5A.
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), 0x00556D48u);
    EXPECT_EQ(s.viewer.Frame()->GetPixel(1, 0), 0x00FFFFFFu);
}

// The frame after copying src to dst through a temporary copy.
std::vector<std::uint32_t> CopyThroughTemporary(std::vector<std::uint32_t> frame, int width, int sx,
                                                int sy, int w, int h, int dx, int dy) {
    // Reads come from the untouched copy, so overlapping regions get the result of a copy through
    // a temporary whatever the direction. When 7 columns shift right by one, column 1 gets the old
    // column 0, not a smear of it.
    const std::vector<std::uint32_t> before = frame;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            frame[(dy + y) * width + dx + x] = before[(sy + y) * width + sx + x];
    return frame;
}

TEST(SessionReceptionTest, CopyRectOverlappingEveryWay) {
    constexpr int Size = 8;
    struct Copy {
        int sx, sy, w, h, dx, dy;
    };
    // Each pair of cases overlaps source and destination in opposite directions, so a copy done in
    // place in one fixed order fails at least one of them.
    const std::vector<Copy> copies = {
        {1, 1, 4, 4, 2, 2}, // down and right
        {3, 3, 4, 4, 2, 2}, // up and left
        {0, 0, 7, 8, 1, 0}, // right
        {1, 0, 7, 8, 0, 0}, // left
    };
    // One full-frame raw rectangle paints a distinct pattern, then the four CopyRects apply to it
    // in order.
    Bytes stream = UpdateHeader(1 + static_cast<unsigned>(copies.size()));
    PutBytes(stream, RectHeader(0, 0, Size, Size, 0));
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < Size * Size; ++i) {
        // i*3 reaches at most 189 over the 64 pixels, so no channel wraps, and red alone already
        // tells every pixel apart.
        PutPixel32(stream, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), 7);
        expected.push_back(
            Colour(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), 7));
    }
    std::vector<std::string> lines;
    for (const Copy& c : copies) {
        // CopyRect (encoding 1) carries the destination in its header and the source position as
        // two 16-bit values after it.
        PutBytes(stream, RectHeader(c.dx, c.dy, c.w, c.h, 1));
        PutU16(stream, c.sx);
        PutU16(stream, c.sy);
        // The expectation is updated after every copy, since each later copy reads the frame the
        // earlier ones left.
        expected = CopyThroughTemporary(expected, Size, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
        lines.push_back("CopyRect Codec:" + std::to_string(c.sx) + "," + std::to_string(c.sy));
    }
    ForEveryDelivery(Size, Size, Format32(), stream, [&](ScriptedSession& s) {
        std::vector<std::uint32_t> frame;
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                frame.push_back(s.viewer.Frame()->GetPixel(x, y));
        EXPECT_EQ(frame, expected);
        EXPECT_EQ(s.StatusLines(), lines);
        // One host copy per rectangle, the full-frame raw one included.
        EXPECT_EQ(s.host.copies.size(), 1 + copies.size());
    });
}

// The text goes on the clipboard with its line ends as they came, up to its first zero byte.
TEST(SessionReceptionTest, ServerCutTextLineEnds) {
    struct Case {
        std::string wire;
        bool transfer;
        std::string clipboard;
    };
    // x\0y is built with its length so that the zero byte stays in the wire text; only what comes
    // before it reaches the clipboard. With transfer off, the clipboard keeps what the set-up put
    // there.
    for (const Case& c :
         {Case{"a\nb", true, "a\nb"}, Case{"r1\nr2\n", true, "r1\nr2\n"},
          Case{"a\r\nb\n", true, "a\r\nb\n"}, Case{std::string("x\0y", 3), true, "x"},
          Case{"", true, ""}, Case{"a\nb", false, "untouched"}}) {
        SCOPED_TRACE(c.wire);
        // Message type 3 and three padding bytes, then a 32-bit length and the text. An empty
        // update follows, so an UpdatesInRun of 1 shows that the reader landed exactly after the
        // text.
        Bytes stream{3, 0, 0, 0};
        PutU32(stream, static_cast<std::uint32_t>(c.wire.size()));
        stream.insert(stream.end(), c.wire.begin(), c.wire.end());
        PutBytes(stream, UpdateHeader(0));
        ForEveryDelivery(
            4, 4, Format32(), stream,
            [&](ScriptedSession& s) {
                EXPECT_EQ(s.host.clipboard, c.clipboard);
                EXPECT_EQ(s.UpdatesInRun(), 1u);
                EXPECT_TRUE(s.StatusLines().empty());
            },
            [&](ScriptedSession& s) {
                // Reset on every run, so a clipboard left over from an earlier split cannot make
                // the transfer-off case pass.
                s.host.clipboard = "untouched";
                s.viewer.SetTransferServerClipBoard(c.transfer);
            });
    }
}

TEST(SessionReceptionTest, BellAndWhatFollowsItInTheSameChunk) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        ScriptedSession s;
        s.viewer.SetEnableBell(enabled);
        ASSERT_TRUE(s.StartRunning(4, 4, Format32()));
        // A bell (type 2), an empty update and a second bell all sit in one chunk. Two beeps when
        // enabled show that parsing goes on past the update to the last byte.
        Bytes stream{2};
        PutBytes(stream, UpdateHeader(0));
        stream.push_back(2);
        ASSERT_TRUE(s.Deliver(stream));
        EXPECT_EQ(s.host.beeps, enabled ? 2 : 0);
        EXPECT_EQ(s.UpdatesInRun(), 1u);
        EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);
    }
}

TEST(SessionReceptionTest, EveryRectangleIsShownWhenItsUpdateEnds) {
    Bytes stream = UpdateHeader(3);
    for (unsigned i = 0; i < 3; ++i) {
        // Three 1x1 raw rectangles on the diagonal, then an empty update.
        PutBytes(stream, RectHeader(i, i, 1, 1, 0));
        PutPixel32(stream, 255, 0, 0);
    }
    PutBytes(stream, UpdateHeader(0));
    ForEveryDelivery(4, 4, Format32(), stream, [](ScriptedSession& s) {
        // Each rectangle is shown once, at its own place and in order, and the empty update adds
        // none.
        ASSERT_EQ(s.host.copies.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.host.copies[i], (RecordingHost::Copy{s.viewer.Frame(), i, i, 1, 1, i, i}));
        EXPECT_EQ(s.UpdatesInRun(), 2u);
        // RectsTotal reads 0 because the last update announced no rectangles.
        EXPECT_EQ(s.viewer.RectsTotal(), 0);
    });
}

TEST(SessionReceptionTest, UnknownEncodingsCarryNoPayload) {
    Bytes stream = UpdateHeader(3);
    // 0xFFFFFF10 is −240 as a signed 32-bit encoding. Neither it nor 3 is decoded, and since
    // neither consumes payload, the next header is read right after.
    PutBytes(stream, RectHeader(0, 0, 2, 2, 0xFFFFFF10)); // -240
    PutBytes(stream, RectHeader(1, 1, 2, 2, 3));
    PutBytes(stream, RectHeader(3, 3, 1, 1, 0));
    PutPixel32(stream, 1, 2, 3);
    ForEveryDelivery(4, 4, Format32(), stream, [](ScriptedSession& s) {
        EXPECT_EQ(s.viewer.Frame()->GetPixel(3, 3), Colour(1, 2, 3));
        // The rectangle at (0, 0) leaves the frame blank there, yet all three rectangles are still
        // passed to the host.
        EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), 0u);
        EXPECT_EQ(s.host.copies.size(), 3u);
        EXPECT_EQ(s.UpdatesInRun(), 1u);
    });
}

TEST(SessionReceptionTest, ColourMapEntriesAreConsumedAndTheStreamStaysAligned) {
    // Type 1 and a padding byte, then the first colour index and the count as 16-bit values. Each
    // entry is three 16-bit values, so 10 entries take 60 bytes.
    Bytes stream{1, 0};
    PutU16(stream, 250); // first colour
    PutU16(stream, 10);  // count: first + count beyond 256
    for (int i = 0; i < 10 * 6; ++i)
        stream.push_back(static_cast<std::uint8_t>(i));
    PutBytes(stream, UpdateHeader(1));
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutPixel32(stream, 9, 8, 7);
    // Reading the update after the entries proves that exactly 60 bytes were skipped, and the
    // session stays open though 250 + 10 runs past 256.
    ForEveryDelivery(2, 2, Format32(), stream, [](ScriptedSession& s) {
        EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0), Colour(9, 8, 7));
        EXPECT_EQ(s.UpdatesInRun(), 1u);
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
        EXPECT_FALSE(s.Closed());
    });
}

TEST(SessionReceptionTest, RawRectangleIsDrawnRowByRowAndShownOnceWhole) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(100, 50, Format32()));
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 100, 50, 0));
    for (int i = 0; i < 100 * 50; ++i)
        PutPixel32(stream, 200, 100, 50);
    // 4 bytes of update header, 12 of rectangle header, and 100 × 50 pixels of 4 bytes each.
    ASSERT_EQ(stream.size(), 16u + 20000u);
    Cuts cuts;
    // Chunks of 1000 bytes, and everything but the final byte goes out first.
    for (std::size_t k = 1000; k < stream.size() - 1; k += 1000)
        cuts.push_back(k);
    ASSERT_TRUE(s.Deliver(Bytes(stream.begin(), stream.end() - 1), cuts));
    // Row 48 is complete and drawn. Row 49 lacks its last byte, so none of it is drawn and (0, 49)
    // stays blank.
    EXPECT_EQ(s.viewer.Frame()->GetPixel(99, 48), Colour(200, 100, 50));
    EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 49), 0u);
    EXPECT_TRUE(s.host.copies.empty());
    EXPECT_EQ(s.viewer.MsgState(), msRectData);
    // 399 bytes wait, since row 49 is 400 bytes and one short.
    EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 399u);
    ASSERT_TRUE(s.Deliver(Bytes(stream.end() - 1, stream.end())));
    EXPECT_EQ(s.viewer.Frame()->GetPixel(99, 49), Colour(200, 100, 50));
    // The whole rectangle goes to the host once, only after its last byte.
    EXPECT_EQ(s.host.copies.size(), 1u);
    EXPECT_EQ(s.viewer.RecvBuffer().RecvWritePos(), 0u);
}

// An update goes on in the pixel format it began in: a switch while a Raw rectangle waits
// leaves its length and its colours as they were, and the stream stays in step.
TEST(SessionReceptionTest, WaitingRawRectangleKeepsItsFormatAcrossAPixelFormatSwitch) {
    // rectBytes is the rectangle's whole payload in the format switched from: 4 pixels of either 4
    // bytes or 1 byte.
    struct Case {
        const char* name;
        TemuPixelFmt from;
        TemuPixelFmt to;
        Bytes firstPixel; // as sent in the format switched from
        std::size_t rectBytes;
    };
    for (const Case& c : {Case{"32 to 8 bits", VNCAuto, VNC8Bit, {0x30, 0x20, 0x10, 0}, 16},
                          Case{"8 to 32 bits", VNC8Bit, VNCAuto, {0xFF}, 4}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.viewer.SetPixelFormat(c.from);
        ASSERT_TRUE(s.StartRunning(5, 1, Format32()));
        Bytes stream = UpdateHeader(1);
        PutBytes(stream, RectHeader(0, 0, 4, 1, 0));
        PutBytes(stream, c.firstPixel);
        ASSERT_TRUE(s.Deliver(stream));
        EXPECT_EQ(s.viewer.MsgState(), msRectData);
        s.viewer.SetPixelFormat(c.to);
        // The rest of the rectangle in the old format: 12 bytes after a 32-bit first pixel, 3
        // after an 8-bit one. Read in the new format, 12 bytes would be 4 pixels plus 8 stray
        // bytes, and 3 bytes would not finish one 32-bit pixel; the checks below catch either.
        ASSERT_TRUE(s.Deliver(Bytes(c.rectBytes - c.firstPixel.size(), 0x11)));
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 1u);
        // The first pixel 30 20 10 00 in 32 bits is 0x00102030, which gives red 0x10, green 0x20
        // and blue 0x30.
        EXPECT_EQ(s.viewer.Frame()->GetPixel(0, 0),
                  c.from == VNCAuto ? Colour(0x10, 0x20, 0x30) : Colour(0xFF, 0xFF, 0xFF));
        // The next update is in the new format.
        Bytes next = UpdateHeader(1);
        PutBytes(next, RectHeader(4, 0, 1, 1, 0));
        // 00 00 FF 00 puts 0xFF at shift 16, which is red in Format32.
        PutBytes(next, c.to == VNC8Bit ? Bytes{0x07} : Bytes{0x00, 0x00, 0xFF, 0x00});
        ASSERT_TRUE(s.Deliver(next));
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 2u);
        EXPECT_EQ(s.viewer.Frame()->GetPixel(4, 0), Colour(0xFF, 0, 0));
        EXPECT_FALSE(s.Closed());
    }
}

// The same for ZRLE, whose tiles carry compact pixels of the format's size, and for the
// rectangles after it in the same update: a switch anywhere in the update, even before the
// rectangle's header, leaves the rest of the update read in the format it was sent in. The
// zlib stream runs on into the next update, in the new format.
TEST(SessionReceptionTest, ZrleUpdateKeepsItsFormatAcrossAPixelFormatSwitch) {
    // ZRLE is encoding 16.
    constexpr std::uint32_t Zrle = 16;
    zrle_model::Encoder encoder(Format32());
    Bytes redTile{0}; // raw, 4 x 4 compact pixels of 3 bytes, blue byte first
    for (int i = 0; i < 16; ++i)
        PutBytes(redTile, {0x00, 0x00, 0xFF});
    // A green raw pixel at (0, 0), a red 4x4 ZRLE rectangle over it, and a blue raw pixel at (4,
    // 0), whose 0xFF is at shift 0. Red at (0, 0) shows that the ZRLE rectangle was drawn after
    // the green one.
    Bytes stream = UpdateHeader(3);
    PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
    PutBytes(stream, {0x00, 0xFF, 0x00, 0x00}); // green
    const std::size_t zrleHeaderAt = stream.size();
    PutBytes(stream, RectHeader(0, 0, 4, 4, Zrle));
    const std::size_t zrleDataAt = stream.size();
    PutBytes(stream, encoder.Rect(redTile));
    PutBytes(stream, RectHeader(4, 0, 1, 1, 0));
    PutBytes(stream, {0xFF, 0x00, 0x00, 0x00}); // blue
    // The next update, in the 8-bit format: one white raw tile of 2 x 2.
    Bytes next = UpdateHeader(1);
    PutBytes(next, RectHeader(6, 0, 2, 2, Zrle));
    // Subencoding byte 0 (raw), then four 1-byte pixels as the 8-bit format sends them.
    PutBytes(next, encoder.Rect({0, 0xFF, 0xFF, 0xFF, 0xFF}));
    struct Cut {
        const char* name;
        std::size_t at;
    };
    // The switch falls before the ZRLE header, after it, after its 4-byte compressed length, or 6
    // bytes into the compressed data.
    for (const Cut& cut :
         {Cut{"before the ZRLE header", zrleHeaderAt}, Cut{"after the ZRLE header", zrleDataAt},
          Cut{"after the length", zrleDataAt + 4}, Cut{"inside the tile", zrleDataAt + 10}}) {
        SCOPED_TRACE(cut.name);
        ScriptedSession s;
        ASSERT_TRUE(s.StartRunning(8, 4, Format32()));
        ASSERT_TRUE(s.Deliver(Bytes(stream.begin(), stream.begin() + cut.at)));
        // The format changes between the two deliveries, at the cut point.
        s.viewer.SetPixelFormat(VNC8Bit);
        ASSERT_TRUE(s.Deliver(Bytes(stream.begin() + cut.at, stream.end())));
        // No status lines and no close: the rest of the update was read without error.
        EXPECT_EQ(s.Events(), Events{});
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 1u);
        ASSERT_NE(s.viewer.Frame(), nullptr);
        const FrameBitmap& f = *s.viewer.Frame();
        EXPECT_EQ(f.GetPixel(0, 0), Colour(0xFF, 0, 0));
        EXPECT_EQ(f.GetPixel(3, 3), Colour(0xFF, 0, 0));
        EXPECT_EQ(f.GetPixel(4, 0), Colour(0, 0, 0xFF));
        ASSERT_TRUE(s.Deliver(next));
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 2u);
        EXPECT_EQ(f.GetPixel(6, 0), Colour(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(f.GetPixel(7, 1), Colour(0xFF, 0xFF, 0xFF));
        EXPECT_FALSE(s.Closed());
    }
}

} // namespace
} // namespace corvex::viewer::test
