#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

// The pseudo-encoding by which keys are offered and wanted with their scan codes, -258.
constexpr std::uint32_t ScanCodeEncoding = 0xFFFFFEFE;

// Scan codes and keysyms of the keys pressed below.
constexpr std::uint32_t ScanA = 0x1E;
constexpr std::uint32_t ScanGrave = 0x29;
constexpr std::uint32_t ScanLeftShift = 0x2A;
constexpr std::uint32_t ScanQ = 0x10;
constexpr std::uint32_t ScanRightAlt = 0xB8; // 0xE0 0x38
constexpr std::uint32_t DeadCircumflex = 0xFE52;
constexpr std::uint32_t Iso3rdLevelShift = 0xFE03;
constexpr std::uint32_t ShiftL = 0xFFE1;
constexpr std::uint32_t Return = 0xFF0D;
constexpr int VkA = 0x41;
constexpr int VkEnter = 0x0D;
constexpr int VkLeftShift = 0xA0;

Bytes PlainKey(std::uint32_t keysym, bool down) {
    Bytes out{4, static_cast<std::uint8_t>(down ? 1 : 0), 1, 1};
    PutU32(out, keysym);
    return out;
}

Bytes KeyWithScanCode(std::uint32_t keysym, std::uint32_t scanCode, bool down) {
    Bytes out{255, 0, 0, static_cast<std::uint8_t>(down ? 1 : 0)};
    PutU32(out, keysym);
    PutU32(out, scanCode);
    return out;
}

// The server's word that it wants scan codes: an empty rectangle of the pseudo-encoding.
Bytes ScanCodesWanted() {
    Bytes stream = UpdateHeader(1);
    PutBytes(stream, RectHeader(0, 0, 0, 0, ScanCodeEncoding));
    return stream;
}

// A running session with keys by position offered or not; `mark` is where the control's
// bytes after the handshake begin.
struct OfferedSession {
    explicit OfferedSession(bool offer) { s.viewer.SetKeysByPosition(offer); }

    bool Start() {
        if (!s.StartRunning(64, 32, Format32()))
            return false;
        const std::size_t handshake =
            ClientHandshakeNone(false, 5).size() + (s.viewer.KeysByPosition() ? 4 : 0);
        if (!s.peer.WaitReceived(handshake))
            return false;
        mark = handshake;
        return true;
    }
    bool Deliver(const Bytes& stream, const Cuts& cuts = {}) {
        const std::uint64_t before = s.viewer.UpdatesCompleted();
        return s.Deliver(stream, cuts) &&
               PumpUntil([&] { return s.viewer.UpdatesCompleted() > before; });
    }
    Bytes SentAfterHandshake() {
        const Bytes& all = s.peer.Received();
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }
    bool WaitSent(std::size_t n) { return s.peer.WaitReceived(mark + n); }

    ScriptedSession s;
    std::size_t mark = 0;
};

TEST(KeysByPositionSessionTest, TheOfferFollowsTheEncodingsOnlyWhenOn) {
    struct Case {
        const char* name;
        bool offer;
        Bytes setEncodings; // the whole of what follows the version reply and ClientInit
    };
    for (const Case& c :
         {Case{"off: as before",
               false,
               {2, 0, 0, 3, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x11}},
          Case{"on: -258 last", true, {2,    0,    0,    4,    0,    0,    0,
                                       5,    0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF,
                                       0xFF, 0x11, 0xFF, 0xFF, 0xFE, 0xFE}}}) {
        SCOPED_TRACE(c.name);
        OfferedSession o(c.offer);
        ASSERT_TRUE(o.Start());
        const Bytes& sent = o.s.peer.Received();
        constexpr std::size_t VersionAndClientInit = 12 + 1;
        EXPECT_EQ(Bytes(sent.begin() + VersionAndClientInit, sent.end()), c.setEncodings);
    }
}

// Keys go with their scan codes only once the server, offered them, has said it wants them;
// a key whose position is not known goes as a plain key event all the same.
TEST(KeysByPositionSessionTest, ScanCodesGoOnlyWhereOfferedAndWanted) {
    const auto press = [](TCorvexVNCViewer& v) {
        EXPECT_TRUE(v.KeyDown(VkA, ScanA));
        EXPECT_TRUE(v.KeyUp(VkA, ScanA));
        EXPECT_TRUE(v.SendKeySym(DeadCircumflex, true, ScanGrave));
        EXPECT_TRUE(v.SendKeySym(DeadCircumflex, false, ScanGrave));
        EXPECT_TRUE(v.KeyDown(VkEnter));
        EXPECT_TRUE(v.KeyUp(VkEnter));
    };
    Bytes plain;
    for (const Bytes& m :
         {PlainKey('a', true), PlainKey('a', false), PlainKey(DeadCircumflex, true),
          PlainKey(DeadCircumflex, false), PlainKey(Return, true), PlainKey(Return, false)})
        PutBytes(plain, m);
    Bytes positional;
    for (const Bytes& m : {KeyWithScanCode('a', ScanA, true), KeyWithScanCode('a', ScanA, false),
                           KeyWithScanCode(DeadCircumflex, ScanGrave, true),
                           KeyWithScanCode(DeadCircumflex, ScanGrave, false),
                           PlainKey(Return, true), PlainKey(Return, false)})
        PutBytes(positional, m);

    struct Case {
        const char* name;
        bool offer;
        bool wanted;
        Bytes expected;
        bool takesScanCodes;
    };
    for (const Case& c : {Case{"not offered, not wanted", false, false, plain, false},
                          Case{"not offered, wanted unasked", false, true, plain, false},
                          Case{"offered, not wanted", true, false, plain, false},
                          Case{"offered and wanted", true, true, positional, true}}) {
        SCOPED_TRACE(c.name);
        OfferedSession o(c.offer);
        ASSERT_TRUE(o.Start());
        if (c.wanted) {
            ASSERT_TRUE(o.Deliver(ScanCodesWanted()));
        }
        EXPECT_EQ(o.s.viewer.ServerTakesScanCodes(), c.takesScanCodes);
        press(o.s.viewer);
        ASSERT_TRUE(o.WaitSent(c.expected.size()));
        EXPECT_EQ(o.SentAfterHandshake(), c.expected);
    }
}

// Keys still held when the view loses the focus go up with the scan codes they went down
// with, the last pressed first.
TEST(KeysByPositionSessionTest, HeldKeysAreReleasedWithTheirScanCodes) {
    OfferedSession o(true);
    ASSERT_TRUE(o.Start());
    ASSERT_TRUE(o.Deliver(ScanCodesWanted()));
    TCorvexVNCViewer& v = o.s.viewer;
    ASSERT_TRUE(v.KeyDown(VkLeftShift, ScanLeftShift));
    ASSERT_TRUE(v.SendKeySym(Iso3rdLevelShift, true, ScanRightAlt));
    ASSERT_TRUE(v.SendKeySym('@', true, ScanQ));
    ASSERT_TRUE(v.KeyDown(VkEnter)); // no position known
    ASSERT_TRUE(v.ReleaseHeldKeys());
    Bytes expected;
    for (const Bytes& m :
         {KeyWithScanCode(ShiftL, ScanLeftShift, true),
          KeyWithScanCode(Iso3rdLevelShift, ScanRightAlt, true), KeyWithScanCode('@', ScanQ, true),
          PlainKey(Return, true), PlainKey(Return, false), KeyWithScanCode('@', ScanQ, false),
          KeyWithScanCode(Iso3rdLevelShift, ScanRightAlt, false),
          KeyWithScanCode(ShiftL, ScanLeftShift, false)})
        PutBytes(expected, m);
    ASSERT_TRUE(o.WaitSent(expected.size()));
    EXPECT_EQ(o.SentAfterHandshake(), expected);
}

// The rectangle carries nothing whatever its position and size say: the rectangle after it
// is read in step, however the stream is cut.
TEST(KeysByPositionSessionTest, TheWordOfAnyRectangleSizeCarriesNothing) {
    struct Case {
        const char* name;
        unsigned x, y, w, h;
        bool everyCut; // else whole
    };
    for (const Case& c : {Case{"empty", 0, 0, 0, 0, false}, Case{"one pixel", 3, 2, 1, 1, false},
                          Case{"the whole frame", 0, 0, 16, 8, false},
                          Case{"largest", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, true}}) {
        SCOPED_TRACE(c.name);
        Bytes stream = UpdateHeader(2);
        PutBytes(stream, RectHeader(c.x, c.y, c.w, c.h, ScanCodeEncoding));
        PutBytes(stream, RectHeader(0, 0, 1, 1, 0));
        PutBytes(stream, {0x1F, 0xF8});
        for (const Cuts& cuts : c.everyCut ? EveryDelivery(stream.size()) : std::vector<Cuts>{{}}) {
            SCOPED_TRACE(Describe(cuts));
            OfferedSession o(true);
            ASSERT_TRUE(o.s.StartRunning(16, 8, Format16()));
            ASSERT_TRUE(o.s.BeginRun());
            ASSERT_TRUE(o.s.Deliver(stream, cuts));
            EXPECT_EQ(o.s.UpdatesInRun(), 1u);
            EXPECT_EQ(o.s.viewer.Frame()->GetPixel(0, 0), 0xFF00FFu);
            EXPECT_EQ(o.s.viewer.Frame()->GetPixel(3, 2), 0u);
            EXPECT_TRUE(o.s.viewer.ServerTakesScanCodes());
            EXPECT_TRUE(o.s.Events().empty());
            EXPECT_FALSE(o.s.Closed());
        }
    }
}

} // namespace
} // namespace corvex::viewer::test
