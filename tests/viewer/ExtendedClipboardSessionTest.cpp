// The extended clipboard in a session with a scripted server: what the control announces,
// how it answers the server's caps and actions, and which form local text goes out in.

#include "rfb/ClipboardBytes.h"
#include "rfb/ScriptedSession.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using support::ReadClientClipboard;
using support::ServerClipboard;
using support::ServerClipboardCaps;
using support::ServerProvidesText;

namespace flag = support::clipboard;
constexpr std::uint32_t EveryAction =
    flag::Caps | flag::Request | flag::Peek | flag::Notify | flag::Provide;

// The caps the control answers with: text alone, every action, at most 4 MiB of text.
const Bytes ClientCaps = {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF8, 0x1F, 0, 0, 1, 0, 0x40, 0, 0};
const Bytes TextRequest = {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFC, 0x02, 0, 0, 1};
const Bytes TextNotify = {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFC, 0x08, 0, 0, 1};
const Bytes EmptyNotify = {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFC, 0x08, 0, 0, 0};

const std::string Euro = "\xE2\x82\xAC";
const std::string Nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
const std::string Grin = "\xF0\x9F\x98\x80";

// A running session with the extended clipboard announced.
class ExtendedClipboardSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.viewer.SetExtendedClipboard(true);
        ASSERT_TRUE(s.StartRunning(16, 16, Format32()));
    }

    // The server's caps (text up to maxText unasked, every action); the control's answer is
    // taken off what it sent.
    void ServerCaps(std::uint32_t maxText) {
        const std::vector<std::uint32_t> sizes = {maxText};
        ASSERT_TRUE(s.Deliver(ServerClipboardCaps(EveryAction | flag::Text, sizes)));
        ASSERT_EQ(SentAfter(0, ClientCaps.size()), ClientCaps);
        taken_ = ClientCaps.size();
    }

    // The next n bytes the control sends.
    Bytes Next(std::size_t n) {
        const Bytes next = SentAfter(taken_, n);
        taken_ += next.size();
        return next;
    }
    // The next extended clipboard message the control sends.
    std::optional<support::ClientClipboardMessage> NextClipboard() {
        std::optional<support::ClientClipboardMessage> message;
        std::size_t size = 0;
        PumpUntil([&] {
            const Bytes sent = s.SentSinceStart();
            message =
                ReadClientClipboard(std::span(sent).subspan(std::min(taken_, sent.size())), size);
            return message.has_value();
        });
        taken_ += message ? size : 0;
        return message;
    }
    // Bytes the control sent that no check has taken yet.
    std::size_t Unread() { return s.SentSinceStart().size() - taken_; }

    Bytes SentAfter(std::size_t from, std::size_t n) {
        PumpUntil([&] { return s.SentSinceStart().size() >= from + n; });
        const Bytes sent = s.SentSinceStart();
        const std::size_t end = std::min(sent.size(), from + n);
        return Bytes(sent.begin() + static_cast<std::ptrdiff_t>(std::min(from, end)),
                     sent.begin() + static_cast<std::ptrdiff_t>(end));
    }

    ScriptedSession s;
    std::size_t taken_ = 0;
};

TEST(ExtendedClipboardAnnouncementTest, SetEncodingsNamesItOnlyWhenOn) {
    struct Case {
        const char* name;
        bool on;
        Bytes setEncodings; // after the version reply and ClientInit
    };
    for (const Case& c :
         {Case{"on", true, {2,    0,    0,    4,    0,    0,    0,    5,    0xFF, 0xFF,
                            0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x11, 0xC0, 0xA1, 0xE5, 0xCE}},
          Case{"off",
               false,
               {2, 0, 0, 3, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x11}}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        EXPECT_FALSE(s.viewer.ExtendedClipboard());
        s.viewer.SetExtendedClipboard(c.on);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 32, Format32())));
        Bytes expected;
        PutText(expected, "RFB 003.003");
        PutBytes(expected, {0, 0});
        PutBytes(expected, c.setEncodings);
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
    }
}

// Split anywhere, the server's caps are answered once each time they come.
TEST_F(ExtendedClipboardSessionTest, CapsAreAnsweredWithTheClientsOwn) {
    const std::vector<std::uint32_t> sizes = {0};
    const Bytes caps = ServerClipboardCaps(EveryAction | flag::Text, sizes);
    for (const Cuts& cuts : EveryDelivery(caps.size())) {
        SCOPED_TRACE(Describe(cuts));
        ASSERT_TRUE(s.Deliver(caps, cuts));
        EXPECT_EQ(Next(ClientCaps.size()), ClientCaps);
    }
    EXPECT_TRUE(s.StatusLines().empty());
}

// Told of text, the control asks for it; the text, split anywhere, reaches the host in UTF-8
// with LF line ends, and does not go back to the server.
TEST_F(ExtendedClipboardSessionTest, NotifiedTextIsRequestedAndProvidedTextReachesTheHost) {
    ServerCaps(0);
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Notify | flag::Text)));
    EXPECT_EQ(Next(TextRequest.size()), TextRequest);

    const std::string wire = Euro + " " + Nihon + "\r\n" + Grin + "\r\n";
    const std::string local = Euro + " " + Nihon + "\n" + Grin + "\n";
    const Bytes provide = ServerProvidesText(wire);
    for (const Cuts& cuts : EveryDelivery(provide.size())) {
        SCOPED_TRACE(Describe(cuts));
        s.host.clipboard = "before";
        ASSERT_TRUE(s.Deliver(provide, cuts));
        EXPECT_EQ(s.host.clipboard, local);
    }
    EXPECT_TRUE(s.viewer.CheckLocalClipboard());
    ASSERT_TRUE(s.Deliver(UpdateHeader(0)));
    EXPECT_EQ(Unread(), 0u);
    EXPECT_TRUE(s.StatusLines().empty());
}

// Text the server does not take unasked is announced, and provided when asked for.
TEST_F(ExtendedClipboardSessionTest, LocalTextIsNotifiedThenProvidedOnRequest) {
    ServerCaps(0);
    s.host.clipboard = Euro + "\n" + Nihon + Grin;
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    EXPECT_EQ(Next(TextNotify.size()), TextNotify);

    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Request | flag::Text)));
    const auto provide = NextClipboard();
    ASSERT_TRUE(provide);
    EXPECT_EQ(provide->flags, flag::Provide | flag::Text);
    EXPECT_EQ(provide->text, Euro + "\r\n" + Nihon + Grin + std::string(1, '\0'));
}

// A text the server takes unasked goes at once; a longer one is announced instead.
TEST_F(ExtendedClipboardSessionTest, LocalTextIsProvidedUnaskedUpToTheServersLimit) {
    ServerCaps(8);
    s.host.clipboard = "a\nbcde"; // 7 bytes with CR LF, 8 with the zero byte
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    const auto provide = NextClipboard();
    ASSERT_TRUE(provide);
    EXPECT_EQ(provide->flags, flag::Provide | flag::Text);
    EXPECT_EQ(provide->text, std::string("a\r\nbcde\0", 8));

    s.host.clipboard = "a\nbcdef";
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    EXPECT_EQ(Next(TextNotify.size()), TextNotify);
}

TEST_F(ExtendedClipboardSessionTest, PeekIsAnsweredWithWhatThereIs) {
    ServerCaps(0);
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Peek)));
    EXPECT_EQ(Next(EmptyNotify.size()), EmptyNotify);
    s.host.clipboard = "x";
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    EXPECT_EQ(Next(TextNotify.size()), TextNotify);
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Peek)));
    EXPECT_EQ(Next(TextNotify.size()), TextNotify);
}

// With the transfer switched off in one direction, the matching actions go unanswered and
// provided text is not taken.
TEST_F(ExtendedClipboardSessionTest, TransferSwitchedOffLeavesActionsUnanswered) {
    ServerCaps(0);
    s.viewer.SetTransferServerClipBoard(false);
    s.viewer.SetTransferLocalClipboard(false);
    s.host.clipboard = "kept";
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Notify | flag::Text)));
    ASSERT_TRUE(s.Deliver(ServerProvidesText("not taken")));
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Request | flag::Text)));
    ASSERT_TRUE(s.Deliver(ServerClipboard(flag::Peek)));
    EXPECT_EQ(Next(EmptyNotify.size()), EmptyNotify);
    EXPECT_EQ(s.host.clipboard, "kept");
    EXPECT_EQ(Unread(), 0u);
}

// Before the server's caps (or from a server without the extension) text goes as Latin-1
// both ways, with every character outside it a visible '?'.
TEST_F(ExtendedClipboardSessionTest, WithoutCapsTextGoesInLatin1) {
    s.host.clipboard = "\xC3\xA9" + Euro + Nihon + Grin + "\n";
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    const Bytes latin1 = {6, 0, 0, 0, 0, 0, 0, 7, 0xE9, '?', '?', '?', '?', '\n', 0};
    EXPECT_EQ(Next(latin1.size()), latin1);

    Bytes cut{3, 0, 0, 0};
    PutU32(cut, 3);
    PutBytes(cut, {'a', 0xE9, 0xFF});
    ASSERT_TRUE(s.Deliver(cut));
    EXPECT_EQ(s.host.clipboard, "a\xC3\xA9\xC3\xBF");
}

// Text a server without the extension would have to take: the same Latin-1 as before
// the extension, with the conversion in the control.
TEST(ExtendedClipboardLatin1Test, ExtensionOffSendsLatin1) {
    ScriptedSession s;
    ASSERT_TRUE(s.StartRunning(16, 16, Format32()));
    s.host.clipboard = "\xC3\xBC" + Grin;
    ASSERT_TRUE(s.viewer.CheckLocalClipboard());
    const Bytes expected = {6, 0, 0, 0, 0, 0, 0, 3, 0xFC, '?', 0};
    ASSERT_TRUE(PumpUntil([&] { return s.SentSinceStart().size() >= expected.size(); }));
    EXPECT_EQ(s.SentSinceStart(), expected);
}

struct HostileMessage {
    const char* name;
    Bytes message;
    std::vector<std::string> lines;
};

void PrintTo(const HostileMessage& c, std::ostream* os) {
    *os << c.name;
}

class ExtendedClipboardHostileSessionTest : public ExtendedClipboardSessionTest,
                                            public ::testing::WithParamInterface<HostileMessage> {};

// Whatever a clipboard message holds, the stream goes on behind it and the host's clipboard
// keeps its text.
TEST_P(ExtendedClipboardHostileSessionTest, StreamGoesOnBehindIt) {
    ServerCaps(0);
    s.host.clipboard = "kept";
    Bytes stream = GetParam().message;
    PutBytes(stream, UpdateHeader(0));
    ASSERT_TRUE(s.Deliver(stream));
    EXPECT_EQ(s.viewer.UpdatesCompleted(), 1u);
    EXPECT_EQ(s.StatusLines(), GetParam().lines);
    EXPECT_EQ(s.host.clipboard, "kept");
    EXPECT_FALSE(s.Closed());
}

// Deflated zeros behind a size field: 64 MiB once inflated.
Bytes Bomb(std::uint32_t size) {
    Bytes plain;
    PutU32(plain, size);
    plain.resize(64u * 1024 * 1024);
    return ServerClipboard(flag::Provide | flag::Text, support::Deflated(plain));
}

const std::string CorruptLine = "Server Clipboard Data Corrupt, Skipped";

INSTANTIATE_TEST_SUITE_P(
    Messages, ExtendedClipboardHostileSessionTest,
    ::testing::Values(
        HostileMessage{"LengthMinusOne",
                       support::ServerCutTextWithLength(0xFFFFFFFF, Bytes{0x10}),
                       {CorruptLine}},
        HostileMessage{"LengthMinusFour",
                       support::ServerCutTextWithLength(0xFFFFFFFC, Bytes{0x10, 0, 0, 1}),
                       {CorruptLine}},
        HostileMessage{
            "NotZlib", ServerClipboard(flag::Provide | flag::Text, Bytes(20, 0x42)), {CorruptLine}},
        HostileMessage{"BombOverTheLimit",
                       Bomb(64u * 1024 * 1024),
                       {"Server Clipboard Text Too Long, Skipped:67108864"}},
        HostileMessage{"UnknownFormatsAndActions", ServerClipboard(0xE0FF0000u, Bytes(9, 1)), {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::viewer::test
