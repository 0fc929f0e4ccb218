// Pipelined pacing against a scripted server: the next request on each update's header, never
// more than one waiting, the rate capped by FrameUpdateDelay; continuous updates once the server
// offers them; fence answers; a pixel format change told apart by its mark.

#include "rfb/ClientMessages.h"
#include "rfb/ScriptedSession.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using namespace std::chrono_literals;

// The frame every session here starts with; the update requests and EnableContinuousUpdatesBytes
// cover the whole of it.
constexpr int Width = 4;
constexpr int Height = 2;
// Type of the key event that Sent() sends as its end marker.
constexpr std::uint8_t KeyEventType = 4;
// The same number serves the server's end-of-continuous-updates message, taken as the offer while
// they are off, and the client's enable message built below.
constexpr std::uint8_t EndOfContinuousUpdatesType = 150;
constexpr std::uint8_t FenceType = 248;
// A delay of zero puts no cap on the request rate.
constexpr std::uint16_t NoCap = 0;
// The largest 16-bit delay, so the timer does not tick within a test.
constexpr std::uint16_t LongestDelay = 0xFFFF;

Bytes EnableContinuousUpdatesBytes(bool enable) {
    // Enable flag, origin (0, 0), then the whole Width x Height frame.
    Bytes out{150, static_cast<std::uint8_t>(enable ? 1 : 0), 0, 0, 0, 0};
    PutU16(out, Width);
    PutU16(out, Height);
    return out;
}

Bytes FenceBytes(std::uint32_t flags, const Bytes& payload) {
    // Type and three padding bytes, then the 32-bit flags, the payload length in one byte and the
    // payload.
    Bytes out{FenceType, 0, 0, 0};
    PutU32(out, flags);
    PutU8(out, static_cast<std::uint8_t>(payload.size()));
    PutBytes(out, payload);
    return out;
}

// One Raw rectangle of one pixel at (x, 0).
Bytes OnePixelUpdate(int x, const Bytes& pixel) {
    Bytes out = UpdateHeader(1);
    PutBytes(out, RectHeader(static_cast<unsigned>(x), 0, 1, 1, 0));
    PutBytes(out, pixel);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        PutBytes(out, part);
    return out;
}

// A running pipelined session on a scripted server whose frame is Width x Height, 32-bit.
class PipelinedSession {
public:
    // Pacing, delay and RequestFreames are set before StartRunning so they are in force for the
    // first request; ok keeps StartRunning's result, which each test asserts first.
    explicit PipelinedSession(std::uint16_t delay) {
        s.viewer.SetPacing(UpdatePacing::Pipelined);
        s.viewer.SetFrameUpdateDelay(delay);
        s.viewer.SetRequestFreames(true);
        ok = s.StartRunning(Width, Height, Format32());
    }

    // The messages the control sent since the last call. A key event sent here marks the end:
    // everything the control sent before it has arrived once it has.
    std::vector<Bytes> Sent() {
        // The marker is sent before any bytes are split; if it cannot be sent the call returns
        // nothing.
        if (!s.viewer.SendKeySym(0, true))
            return {};
        std::vector<Bytes> messages;
        for (;;) {
            // Messages are split off SentSinceStart from taken_ on, each by the length
            // ClientMessageLength gives for its leading bytes.
            const Bytes all = s.SentSinceStart();
            if (taken_ < all.size()) {
                const std::span<const std::uint8_t> front(all.data() + taken_, all.size() - taken_);
                const std::size_t length = support::ClientMessageLength(front);
                // A length of zero means an unknown message type, past which the stream cannot be
                // split.
                if (length == 0) {
                    ADD_FAILURE() << "unknown message type " << int(front[0]);
                    return messages;
                }
                // Only a whole message is taken; a partial one waits for more bytes below.
                if (front.size() >= length) {
                    taken_ += length;
                    // The key event is consumed but not returned, so the next call starts after
                    // it.
                    if (front[0] == KeyEventType)
                        return messages;
                    messages.emplace_back(front.begin(),
                                          front.begin() + static_cast<std::ptrdiff_t>(length));
                    continue;
                }
            }
            // Waits for at least one byte beyond what the peer holds: the rest of a partial
            // message or the marker still on its way.
            if (!s.peer.WaitReceived(s.peer.Received().size() + 1)) {
                ADD_FAILURE() << "the marker did not arrive";
                return messages;
            }
        }
    }

    ScriptedSession s;
    bool ok = false;

private:
    // Bytes of SentSinceStart already split off, earlier markers included; it only grows, so each
    // call returns only new messages.
    std::size_t taken_ = 0;
};

// The opening request and the later ones differ only in the flag passed to UpdateRequestBytes;
// both cover the whole frame.
const Bytes FirstRequest = UpdateRequestBytes(false, Width, Height);
const Bytes NextRequest = UpdateRequestBytes(true, Width, Height);

TEST(PipelinedPacingTest, FirstRequestGoesOutAtOnceAndAnnouncesThePushMessages) {
    ScriptedSession s;
    s.viewer.SetPacing(UpdatePacing::Pipelined);
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(Width, Height, Format32())));
    // The handshake announces the push messages, and the first request follows it without waiting
    // for any update.
    Bytes expected = ClientHandshakeNone(false, 5, false, true, true);
    PutBytes(expected, FirstRequest);
    ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
    EXPECT_EQ(s.peer.Received(), expected);
}

TEST(PipelinedPacingTest, NextRequestGoesOutOnTheUpdateHeader) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    const Bytes update = OnePixelUpdate(0, {1, 2, 3, 0});
    // Three of the header's four bytes ask for nothing; the fourth sends the next request
    // before any rectangle has arrived; the rest of the update sends nothing more.
    ASSERT_TRUE(p.s.Deliver(Bytes(update.begin(), update.begin() + 3)));
    // The first request went out when the session started, before any byte of this update.
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest}));
    ASSERT_TRUE(p.s.Deliver(Bytes(update.begin() + 3, update.begin() + 4)));
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{NextRequest}));
    ASSERT_TRUE(p.s.Deliver(Bytes(update.begin() + 4, update.end())));
    EXPECT_EQ(p.Sent(), std::vector<Bytes>{});
    EXPECT_EQ(p.s.viewer.UpdatesCompleted(), 1u);
}

// An update with one pixel and an empty one: two headers, so two more requests, for every way the
// bytes are cut.
TEST(PipelinedPacingTest, OneRequestPerUpdateHowEverTheBytesArrive) {
    const Bytes stream = Concat({OnePixelUpdate(1, {9, 8, 7, 0}), UpdateHeader(0)});
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        PipelinedSession p(NoCap);
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.s.Deliver(stream, cuts));
        EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest, NextRequest, NextRequest}));
        // Bytes 9, 8, 7 in the 32-bit format give 0x00090807, as in PixelConverterTest's Rgb888
        // case.
        EXPECT_EQ(p.s.viewer.Frame()->GetPixel(1, 0), 0x00090807u);
    }
}

TEST(PipelinedPacingTest, IdleServerIsAskedNothingMore) {
    // The delay is short, so only the missing answer can hold a third request back.
    PipelinedSession p(1);
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.s.Deliver(UpdateHeader(0)));
    ASSERT_TRUE(PumpUntil([&] { return p.s.viewer.UpdateRequestCount() == 2; }));
    // A hundred delays go by while the server holds the request.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest, NextRequest}));
    // With the second request unanswered no third goes out: never more than one waits.
    EXPECT_EQ(p.s.viewer.UpdateRequestCount(), 2);
}

TEST(PipelinedPacingTest, ImmediateEmptyUpdatesWaitForTheDelay) {
    PipelinedSession p(LongestDelay);
    ASSERT_TRUE(p.ok);
    // Answered at once: the next request waits for the timer, which has not ticked yet.
    ASSERT_TRUE(p.s.Deliver(UpdateHeader(0)));
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest}));
    EXPECT_TRUE(p.s.viewer.UpdateTimerRunning());
    // A tick lets it go; without another update, ticks send nothing more.
    p.s.viewer.SetFrameUpdateDelay(1);
    ASSERT_TRUE(PumpUntil([&] { return p.s.viewer.UpdateRequestCount() == 2; }));
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{NextRequest}));
}

TEST(PipelinedPacingTest, RequestFreamesFalseHoldsTheNextRequest) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    // Turned off after the session starts, so the first request has gone but the header below
    // triggers no other.
    p.s.viewer.SetRequestFreames(false);
    ASSERT_TRUE(p.s.Deliver(UpdateHeader(0)));
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest}));
}

TEST(ContinuousUpdatesSessionTest, EnabledOnlyOnceTheServerOffersThem) {
    // A lone type byte: the server's end-of-continuous-updates message, here taken as the offer.
    const Bytes offer{EndOfContinuousUpdatesType};
    const Bytes stream =
        Concat({UpdateHeader(0), offer, OnePixelUpdate(2, {1, 1, 1, 0}), UpdateHeader(0)});
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        PipelinedSession p(NoCap);
        ASSERT_TRUE(p.ok);
        EXPECT_FALSE(p.s.viewer.ContinuousUpdatesActive());
        ASSERT_TRUE(p.s.Deliver(stream, cuts));
        // Requests until the offer; the updates after it come unasked.
        EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest, NextRequest,
                                                EnableContinuousUpdatesBytes(true)}));
        EXPECT_TRUE(p.s.viewer.ContinuousUpdatesActive());
        // All three updates count, including the two that came unasked.
        EXPECT_EQ(p.s.viewer.UpdatesCompleted(), 3u);
    }
}

TEST(ContinuousUpdatesSessionTest, ServerStoppingThemBringsRequestsBack) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    // The first end message is the offer and turns them on; the second, while they are on, means
    // the server stopped them.
    ASSERT_TRUE(p.s.Deliver({EndOfContinuousUpdatesType}));
    ASSERT_TRUE(p.s.Deliver({EndOfContinuousUpdatesType}));
    EXPECT_FALSE(p.s.viewer.ContinuousUpdatesActive());
    // Stopping brings a request back at once, then one per header as before.
    EXPECT_EQ(p.Sent(),
              (std::vector<Bytes>{FirstRequest, EnableContinuousUpdatesBytes(true), NextRequest}));
    ASSERT_TRUE(p.s.Deliver(UpdateHeader(0)));
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{NextRequest}));
}

TEST(ContinuousUpdatesSessionTest, RequestFreamesSwitchesThemOffAndOn) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.s.Deliver({EndOfContinuousUpdatesType}));
    // Off and on again while active sends a disable then an enable message, and no update request
    // either way.
    p.s.viewer.SetRequestFreames(false);
    p.s.viewer.SetRequestFreames(true);
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest, EnableContinuousUpdatesBytes(true),
                                            EnableContinuousUpdatesBytes(false),
                                            EnableContinuousUpdatesBytes(true)}));
}

TEST(FenceSessionTest, RequestsAreAnsweredAtOnceWithTheKnownFlags) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        Bytes payload;
        std::uint32_t answered; // flags of the answer
    };
    // 64 bytes is the longest payload accepted; 65 ends the session in PushMessagesHostileTest.
    const Bytes longest(64, 0xA5);
    // A fence with its top bit set is a request; the answer echoes the payload and keeps only the
    // three low flag bits, so 0xFFFFFFFF is answered with 7 and 0x80000001 with 1.
    for (const Case& c :
         {Case{"no flags", 0x80000000u, {}, 0}, Case{"block before", 0x80000001u, {1, 2, 3}, 1},
          Case{"all known", 0x80000007u, {7}, 7},
          Case{"unknown flags dropped", 0xFFFFFFFFu, {1, 2}, 7},
          Case{"longest payload", 0x80000004u, longest, 4}}) {
        SCOPED_TRACE(c.name);
        const Bytes request = FenceBytes(c.flags, c.payload);
        for (const Cuts& cuts : EveryDelivery(request.size())) {
            SCOPED_TRACE(Describe(cuts));
            PipelinedSession p(NoCap);
            ASSERT_TRUE(p.ok);
            ASSERT_TRUE(p.s.Deliver(request, cuts));
            EXPECT_EQ(p.Sent(),
                      (std::vector<Bytes>{FirstRequest, FenceBytes(c.answered, c.payload)}));
            EXPECT_EQ(p.s.viewer.FencesAnswered(), 1u);
        }
    }
}

TEST(FenceSessionTest, AnAnswerIsNotAnswered) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    // Without the top bit this fence is an answer, so nothing goes back and the count stays at
    // zero.
    ASSERT_TRUE(p.s.Deliver(FenceBytes(0x00000003u, {5})));
    EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FirstRequest}));
    EXPECT_EQ(p.s.viewer.FencesAnswered(), 0u);
}

// The server's pixel 0x10 0x20 0x30 in its own format, then 0x5A in the 8-bit one.
const Bytes OldFormatUpdate = OnePixelUpdate(0, {0x10, 0x20, 0x30, 0});
const Bytes NewFormatUpdate = OnePixelUpdate(1, {0x5A});
constexpr std::uint32_t OldFormatColour = 0x00102030;
// 0x5A in the 8-bit format holds red 2, green 3 and blue 1 in its three, three and two bits from
// the bottom; scaled to 255 and truncated they give 72, 109 and 85, that is 0x48, 0x6D and 0x55,
// with red in the low byte.
constexpr std::uint32_t NewFormatColour = 0x00556D48;

TEST(PixelFormatSwitchTest, WithContinuousUpdatesTheirEndMarksTheSwitch) {
    const Bytes stream = Concat({OldFormatUpdate, {EndOfContinuousUpdatesType}, NewFormatUpdate});
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        PipelinedSession p(NoCap);
        ASSERT_TRUE(p.ok);
        // Turns continuous updates on, so the switch below is marked by their end.
        ASSERT_TRUE(p.s.Deliver({EndOfContinuousUpdatesType}));
        // The first request and the enable message.
        ASSERT_EQ(p.Sent().size(), 2u);
        p.s.viewer.SetPixelFormat(VNC8Bit);
        // The switch stops continuous updates, sends the format, turns them back on and asks for
        // the whole frame again.
        EXPECT_EQ(p.Sent(), (std::vector<Bytes>{EnableContinuousUpdatesBytes(false),
                                                SetPixelFormat8BitBytes(),
                                                EnableContinuousUpdatesBytes(true), FirstRequest}));
        // The old format stays in force until the server's end message arrives, so updates before
        // it are still read in 32 bits.
        EXPECT_EQ(p.s.viewer.BytesPerPixel(), 4);
        ASSERT_TRUE(p.s.Deliver(stream, cuts));
        ASSERT_FALSE(p.s.Closed());
        EXPECT_EQ(p.s.viewer.BytesPerPixel(), 1);
        EXPECT_EQ(p.s.viewer.Frame()->GetPixel(0, 0), OldFormatColour);
        EXPECT_EQ(p.s.viewer.Frame()->GetPixel(1, 0), NewFormatColour);
        // Still active after the marking end message, since the client enabled them again.
        EXPECT_TRUE(p.s.viewer.ContinuousUpdatesActive());
    }
}

TEST(PixelFormatSwitchTest, WithFencesAloneTheAnswerMarksTheSwitch) {
    constexpr std::uint32_t SwitchFence = 0x80000005u; // request, block before, sync next
    const Bytes stream =
        Concat({OldFormatUpdate, FenceBytes(SwitchFence & 7u, {}), NewFormatUpdate});
    // The stream's fence is the server's answer: the switch fence's flags without the request bit.
    for (const Cuts& cuts : EveryDelivery(stream.size())) {
        SCOPED_TRACE(Describe(cuts));
        PipelinedSession p(NoCap);
        ASSERT_TRUE(p.ok);
        // Answering one fence request shows the server uses fences, so the switch is then marked
        // by a fence of its own.
        ASSERT_TRUE(p.s.Deliver(FenceBytes(0x80000000u, {})));
        // The first request and the fence answer.
        ASSERT_EQ(p.Sent().size(), 2u);
        p.s.viewer.SetPixelFormat(VNC8Bit);
        EXPECT_EQ(p.Sent(), (std::vector<Bytes>{FenceBytes(SwitchFence, {}),
                                                SetPixelFormat8BitBytes(), FirstRequest}));
        ASSERT_TRUE(p.s.Deliver(stream, cuts));
        ASSERT_FALSE(p.s.Closed());
        EXPECT_EQ(p.s.viewer.Frame()->GetPixel(0, 0), OldFormatColour);
        EXPECT_EQ(p.s.viewer.Frame()->GetPixel(1, 0), NewFormatColour);
    }
}

TEST(PixelFormatSwitchTest, WithoutMarksTheFormatSwitchesAtOnce) {
    PipelinedSession p(NoCap);
    ASSERT_TRUE(p.ok);
    p.s.viewer.SetPixelFormat(VNC8Bit);
    // Neither continuous updates nor fences are in use, so the format changes at once and the
    // whole frame is asked for again.
    EXPECT_EQ(p.Sent(),
              (std::vector<Bytes>{FirstRequest, SetPixelFormat8BitBytes(), FirstRequest}));
    EXPECT_EQ(p.s.viewer.BytesPerPixel(), 1);
}

TEST(PushMessagesHostileTest, BrokenOrUnannouncedMessagesEndTheSession) {
    struct Case {
        const char* name;
        UpdatePacing pacing;
        Bytes stream;
        std::string status;
    };
    // A payload over 64 bytes ends the session; with Timer pacing the push messages were not
    // announced, so their types are unknown.
    for (const Case& c : {Case{"fence payload too long", UpdatePacing::Pipelined,
                               FenceBytes(0x80000000u, Bytes(65, 0)), "Fence Payload Too Long:65"},
                          Case{"longest length byte",
                               UpdatePacing::Pipelined,
                               {FenceType, 0, 0, 0, 0, 0, 0, 0, 0xFF},
                               "Fence Payload Too Long:255"},
                          Case{"end unannounced",
                               UpdatePacing::Timer,
                               {EndOfContinuousUpdatesType},
                               "Unknown Server Message Type:150"},
                          Case{"fence unannounced", UpdatePacing::Timer,
                               FenceBytes(0x80000000u, {}), "Unknown Server Message Type:248"}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.viewer.SetPacing(c.pacing);
        ASSERT_TRUE(s.StartRunning(Width, Height, Format32()));
        // Its result is left unchecked; the trailing empty update is never counted, which shows
        // reading stops at the bad message.
        s.Deliver(Concat({c.stream, UpdateHeader(0)}));
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.StatusLines(), std::vector<std::string>{c.status});
        EXPECT_EQ(s.viewer.UpdatesCompleted(), 0u);
    }
}

} // namespace
} // namespace corvex::viewer::test
