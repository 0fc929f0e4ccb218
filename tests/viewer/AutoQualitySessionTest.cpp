#include "rfb/ScriptedSession.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace corvex::viewer::test {
namespace {

using std::chrono::milliseconds;

// SetEncodings naming these encodings, in this order.
Bytes EncodingsMessage(std::initializer_list<std::uint32_t> encodings) {
    Bytes out{2, 0};
    PutU16(out, static_cast<unsigned>(encodings.size()));
    for (const std::uint32_t encoding : encodings)
        PutU32(out, encoding);
    return out;
}

constexpr std::uint32_t Tight = 7;
constexpr std::uint32_t CompressLevel2 = 0xFFFFFF02;
constexpr std::uint32_t QualityLevel0 = 0xFFFFFFE0;

// Tight with a JPEG quality, or without one: no JPEG.
Bytes TightEncodings(std::optional<int> quality) {
    if (quality)
        return EncodingsMessage({Tight, DesktopSizeEncoding,
                                 QualityLevel0 + static_cast<std::uint32_t>(*quality),
                                 CompressLevel2});
    return EncodingsMessage({Tight, DesktopSizeEncoding, CompressLevel2});
}

// An update of one Raw rectangle of the given size at the top left.
Bytes RawUpdate(int width, int height) {
    Bytes update = UpdateHeader(1);
    PutBytes(update, RectHeader(0, 0, width, height, 0));
    update.resize(update.size() + static_cast<std::size_t>(width) * height * 4);
    return update;
}

// A session whose control reads the time from a clock the test moves.
struct ClockedSession {
    ClockedSession() {
        s.viewer.SetClock([this] { return now; });
        s.viewer.SetLocalCursor(false);
    }
    // Delivers the update in pieces of pieceSize bytes, with waitMs between them: the link
    // is that slow.
    bool DeliverSlowly(const Bytes& update, std::size_t pieceSize, int waitMs) {
        for (std::size_t start = 0; start < update.size(); start += pieceSize) {
            const std::size_t end = std::min(update.size(), start + pieceSize);
            if (start > 0)
                now += milliseconds(waitMs);
            if (!s.Deliver(Bytes(update.begin() + static_cast<std::ptrdiff_t>(start),
                                 update.begin() + static_cast<std::ptrdiff_t>(end))))
                return false;
        }
        return true;
    }

    std::chrono::steady_clock::time_point now{};
    ScriptedSession s;
};

// Automatic quality: each large update that kept the control waiting lowers the quality to
// what the link carries, and the encodings go out again only when the choice changes.
TEST(AutoQualitySessionTest, SlowUpdatesLowerTheQualityOnce) {
    struct Case {
        const char* link;
        int waitMs; // per 10 000 bytes
        std::optional<int> quality;
    };
    for (const Case& c :
         {Case{"fast", 0, std::nullopt}, Case{"10 Mbit/s", 8, 6}, Case{"1.5 Mbit/s", 53, 3}}) {
        SCOPED_TRACE(c.link);
        ClockedSession t;
        ASSERT_TRUE(t.s.StartRunning(200, 100, Format32()));
        t.s.viewer.SetAutoQuality(true);
        t.s.viewer.SetCodec(vncTight);
        Bytes expected = TightEncodings(std::nullopt);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(t.DeliverSlowly(RawUpdate(200, 100), 10000, c.waitMs));
        if (c.quality)
            PutBytes(expected, TightEncodings(c.quality));
        EXPECT_EQ(t.s.viewer.JpegQualityInForce(), c.quality);
        ASSERT_TRUE(PumpUntil([&] { return t.s.SentSinceStart().size() >= expected.size(); }));
        EXPECT_EQ(t.s.SentSinceStart(), expected);
    }
}

// Auto names Tight first and its fallbacks; a quality, fixed or chosen, goes after DesktopSize
// as with Tight alone.
TEST(AutoQualitySessionTest, AutoAnnouncesTheQualityLikeTight) {
    constexpr std::uint32_t Zrle = 16, Hextile = 5, CopyRect = 1, CoRre = 4, Rre = 2, Raw = 0;
    struct Case {
        const char* name;
        std::optional<int> quality;
        Bytes bytes;
    };
    const Case cases[] = {
        {"lossless", std::nullopt,
         EncodingsMessage({Tight, Zrle, Hextile, CopyRect, CoRre, Rre, Raw, DesktopSizeEncoding,
                           CompressLevel2})},
        {"quality_7", 7,
         EncodingsMessage({Tight, Zrle, Hextile, CopyRect, CoRre, Rre, Raw, DesktopSizeEncoding,
                           QualityLevel0 + 7, CompressLevel2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedSession t;
        ASSERT_TRUE(t.s.StartRunning(200, 100, Format32()));
        t.s.viewer.SetJpegQuality(c.quality);
        t.s.viewer.SetCodec(vncAuto);
        ASSERT_TRUE(PumpUntil([&] { return t.s.SentSinceStart().size() >= c.bytes.size(); }));
        EXPECT_EQ(t.s.SentSinceStart(), c.bytes);
    }
}

// A fixed quality stays whatever the link does.
TEST(AutoQualitySessionTest, FixedQualityIgnoresTheMeasure) {
    ClockedSession t;
    ASSERT_TRUE(t.s.StartRunning(200, 100, Format32()));
    t.s.viewer.SetJpegQuality(9);
    t.s.viewer.SetCodec(vncTight);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(t.DeliverSlowly(RawUpdate(200, 100), 10000, 53));
    EXPECT_EQ(t.s.viewer.JpegQualityInForce(), 9);
    EXPECT_EQ(t.s.SentSinceStart(), TightEncodings(9));
}

// The lossless refresh: encodings without a quality and a full request; after an update
// that covers the whole frame (not before), the quality comes back.
TEST(AutoQualitySessionTest, LosslessRefreshThenTheQualityComesBack) {
    ClockedSession t;
    ASSERT_TRUE(t.s.StartRunning(200, 100, Format32()));
    t.s.viewer.SetJpegQuality(3);
    t.s.viewer.SetCodec(vncTight);
    ASSERT_TRUE(t.s.viewer.RequestUpdate()); // the session's first request is a full one
    ASSERT_TRUE(t.s.viewer.RequestLosslessRefresh());
    ASSERT_TRUE(t.s.Deliver(RawUpdate(100, 100))); // half the frame: still refreshing
    Bytes expected = TightEncodings(3);
    PutBytes(expected, UpdateRequestBytes(false, 200, 100));
    PutBytes(expected, TightEncodings(std::nullopt));
    PutBytes(expected, UpdateRequestBytes(false, 200, 100));
    ASSERT_TRUE(PumpUntil([&] { return t.s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(t.s.SentSinceStart(), expected);
    EXPECT_EQ(t.s.viewer.JpegQualityInForce(), std::nullopt);

    ASSERT_TRUE(t.s.Deliver(RawUpdate(200, 100)));
    PutBytes(expected, TightEncodings(3));
    ASSERT_TRUE(PumpUntil([&] { return t.s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(t.s.SentSinceStart(), expected);
    EXPECT_EQ(t.s.viewer.JpegQualityInForce(), 3);
}

// With an encoding that has no JPEG, the refresh is a full request and nothing more.
TEST(AutoQualitySessionTest, LosslessRefreshWithoutTightIsAFullRequest) {
    ClockedSession t;
    ASSERT_TRUE(t.s.StartRunning(200, 100, Format32()));
    t.s.viewer.SetJpegQuality(3);
    ASSERT_TRUE(t.s.viewer.RequestUpdate());
    ASSERT_TRUE(t.s.viewer.RequestLosslessRefresh());
    ASSERT_TRUE(t.s.Deliver(RawUpdate(200, 100)));
    Bytes expected = UpdateRequestBytes(false, 200, 100);
    PutBytes(expected, UpdateRequestBytes(false, 200, 100));
    ASSERT_TRUE(PumpUntil([&] { return t.s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(t.s.SentSinceStart(), expected);
}

} // namespace
} // namespace corvex::viewer::test
