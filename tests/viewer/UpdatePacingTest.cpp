// The update timer of a running session: its interval in milliseconds, the clipboard check
// that follows every request, and RequestFreames switching both off.

#include "rfb/ScriptedSession.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t FramebufferUpdateRequestType = 3;
constexpr std::uint8_t ClientCutTextType = 6;

// The control's messages one by one; only update requests and clipboard texts are expected
// once the handshake is over. An incomplete last message is left out.
std::vector<Bytes> SplitMessages(const Bytes& sent) {
    std::vector<Bytes> messages;
    std::size_t at = 0;
    while (at < sent.size()) {
        const std::size_t left = sent.size() - at;
        std::size_t size = 0;
        if (sent[at] == FramebufferUpdateRequestType) {
            size = 10;
        } else if (sent[at] == ClientCutTextType) {
            if (left < 8) {
                break;
            }
            size = 8 + std::size_t{ReadU32(&sent[at + 4])};
        } else {
            ADD_FAILURE() << "unexpected message type " << int(sent[at]);
            break;
        }
        if (left < size) {
            break;
        }
        messages.emplace_back(sent.begin() + static_cast<std::ptrdiff_t>(at),
                              sent.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return messages;
}

bool IsUpdateRequest(const Bytes& message) {
    return message.size() == 10 && message[0] == FramebufferUpdateRequestType;
}

Bytes CutText(const std::string& text) {
    Bytes out{ClientCutTextType, 0, 0, 0};
    PutU32(out, static_cast<std::uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

class UpdatePacingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.StartRunning(64, 48, Format32())); }

    std::vector<Bytes> Sent() { return SplitMessages(s.SentSinceStart()); }
    std::size_t CutTextsSent() {
        const std::vector<Bytes> sent = Sent();
        return static_cast<std::size_t>(std::count_if(
            sent.begin(), sent.end(), [](const Bytes& m) { return m[0] == ClientCutTextType; }));
    }
    // Runs the event loop for a while whatever happens.
    static void RunLoopFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }

    ScriptedSession s;
};

TEST_F(UpdatePacingTest, TimerTicksEveryDelayInMilliseconds) {
    s.viewer.SetFrameUpdateDelay(50);
    s.viewer.SetRequestFreames(true);
    // 50 ms ticks give about twenty requests in a second; 50 s ticks none.
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.UpdateRequestCount() >= 3; }, 1s))
        << s.viewer.UpdateRequestCount() << " requests";
    ASSERT_TRUE(PumpUntil([&] { return Sent().size() >= 3; }));
    for (const Bytes& message : Sent()) {
        EXPECT_TRUE(IsUpdateRequest(message));
    }
}

TEST_F(UpdatePacingTest, TickSendsChangedClipboardTextRightAfterItsRequest) {
    s.host.clipboard = "abc";
    s.viewer.SetFrameUpdateDelay(20);
    s.viewer.SetRequestFreames(true);
    ASSERT_TRUE(PumpUntil([&] { return Sent().size() >= 4; }));
    std::vector<Bytes> sent = Sent();
    EXPECT_TRUE(IsUpdateRequest(sent[0]));
    EXPECT_EQ(sent[1], CutText("abc"));
    // Later ticks find the same text: requests only.
    EXPECT_TRUE(IsUpdateRequest(sent[2]));
    EXPECT_TRUE(IsUpdateRequest(sent[3]));

    s.host.clipboard = "changed";
    ASSERT_TRUE(PumpUntil([&] { return CutTextsSent() == 2; }));
    sent = Sent();
    const auto changed = std::find(sent.begin(), sent.end(), CutText("changed"));
    ASSERT_NE(changed, sent.end());
    EXPECT_TRUE(IsUpdateRequest(*(changed - 1)));
}

TEST_F(UpdatePacingTest, RequestFreamesFalseStopsRequestsAndClipboardChecks) {
    s.viewer.SetFrameUpdateDelay(20);
    s.viewer.SetRequestFreames(true);
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.UpdateRequestCount() >= 2; }));

    s.viewer.SetRequestFreames(false);
    EXPECT_FALSE(s.viewer.UpdateTimerRunning());
    const int requests = s.viewer.UpdateRequestCount();
    s.host.clipboard = "copied while stopped";
    RunLoopFor(300ms); // fifteen delays
    EXPECT_EQ(s.viewer.UpdateRequestCount(), requests);
    EXPECT_EQ(Sent().size(), static_cast<std::size_t>(requests));
    EXPECT_EQ(CutTextsSent(), 0u);

    // Switched on again, the next tick requests and sends the text.
    s.viewer.SetRequestFreames(true);
    EXPECT_TRUE(s.viewer.UpdateTimerRunning());
    ASSERT_TRUE(PumpUntil([&] { return CutTextsSent() == 1; }));
    EXPECT_GT(s.viewer.UpdateRequestCount(), requests);
}

} // namespace
} // namespace corvex::viewer::test
