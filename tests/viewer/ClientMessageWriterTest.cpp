/*
 * Checks the byte layout of every client message that ClientMessageWriter builds. Each MessageCase
 * pairs a call on the writer with the exact bytes expected. The parameterized tests run every case
 * twice. The first run uses a send callback that records each call, to show the message goes out
 * whole in a single call. The second uses a callback that returns false, to show the writer passes
 * that result back without sending again.
 */
#include "viewer/ClientMessageWriter.h"

#include "wire/TestPixelFormats.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One message, written by the writer, and its bytes as they must reach the server.
struct MessageCase {
    const char* name;
    // Returns what the writer method returned, which mirrors the send callback.
    std::function<bool(const ClientMessageWriter&)> write;
    Bytes bytes;
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const MessageCase& c, std::ostream* out) {
    *out << c.name;
}

// 32 bits a pixel, 10 bits a colour, big-endian: maxima of two bytes show their order.
PixelFormat TenBitFormat() {
    // Depth 30 with maxima of 0x3FF and shifts of 20, 10 and 0; because the format is big-endian,
    // each maximum appears as 0x03, 0xFF in the message.
    PixelFormat f = TrueColour(32, 30, 0x3FF, 0x3FF, 0x3FF, 20, 10, 0);
    f.bigEndian = 1;
    return f;
}

// Hextile (5), then the DesktopSize (-223) and Cursor (-239) pseudo-encodings written as unsigned
// 32-bit values.
const std::uint32_t HextileDesktopSizeCursor[] = {5, 0xFFFFFF21, 0xFFFFFF11};

// Multi-byte fields are big-endian: 1024 by 768 becomes 0x04 0x00 and 0x03 0x00, and pointer 500,
// 375 becomes 0x01 0xF4, 0x01 0x77. Coordinates outside 0..65535 are clamped, so -1 becomes 0 and
// 70000 becomes 0xFFFF. The text length comes from the string's size, so an embedded NUL counts.
const MessageCase Cases[] = {
    {"ProtocolVersion",
     [](auto& w) { return w.ProtocolVersion(RfbVersion::V3_3); },
     {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '3', 0}},
    {"ProtocolVersionSeven",
     [](auto& w) { return w.ProtocolVersion(RfbVersion::V3_7); },
     {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '7', '\n'}},
    {"ProtocolVersionEight",
     [](auto& w) { return w.ProtocolVersion(RfbVersion::V3_8); },
     {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'}},
    {"ChosenSecurityType", [](auto& w) { return w.ChosenSecurityType(2); }, {2}},
    {"VncAuthResponse",
     [](auto& w) {
         // The 16 response bytes must go out unchanged, high bytes included.
         return w.VncAuthResponse(
             {0, 1, 2, 3, 4, 5, 6, 7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF});
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}},
    {"ClientInitShared", [](auto& w) { return w.ClientInit(true); }, {1}},
    {"ClientInitExclusive", [](auto& w) { return w.ClientInit(false); }, {0}},
    {"SetPixelFormatEightBit",
     [](auto& w) { return w.SetPixelFormat(PixelFormat::EightBit()); },
     {0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0}},
    {"SetPixelFormatEchoesPadding",
     [](auto& w) {
         // The three padding bytes given here must appear as the message's last three bytes
         // instead of zeros.
         return w.SetPixelFormat(TenBitFormat(), {0xA1, 0xB2, 0xC3});
     },
     {0, 0, 0, 0, 32, 30, 1, 1, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF, 20, 10, 0, 0xA1, 0xB2, 0xC3}},
    {"SetEncodingsThree",
     [](auto& w) { return w.SetEncodings(HextileDesktopSizeCursor); },
     {2, 0, 0, 3, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0x21, 0xFF, 0xFF, 0xFF, 0x11}},
    {"SetEncodingsNone", [](auto& w) { return w.SetEncodings({}); }, {2, 0, 0, 0}},
    {"FramebufferUpdateRequestFull",
     [](auto& w) { return w.FramebufferUpdateRequest(false, 0, 0, 1024, 768); },
     {3, 0, 0, 0, 0, 0, 0x04, 0x00, 0x03, 0x00}},
    {"FramebufferUpdateRequestIncrementalPart",
     [](auto& w) { return w.FramebufferUpdateRequest(true, 0x0102, 0x0304, 0x0506, 0x0708); },
     {3, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"EnableContinuousUpdates",
     [](auto& w) { return w.EnableContinuousUpdates(true, 0x0102, 0x0304, 0x0506, 0x0708); },
     {150, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"DisableContinuousUpdates",
     [](auto& w) { return w.EnableContinuousUpdates(false, 0, 0, 640, 480); },
     {150, 0, 0, 0, 0, 0, 0x02, 0x80, 0x01, 0xE0}},
    {"FenceWithPayload",
     [](auto& w) {
         // The flags 0x80000005 go out big-endian, followed by a one-byte length of 2 and the
         // payload.
         return w.SendFence({0x80000005u, {0xAB, 0xCD}});
     },
     {248, 0, 0, 0, 0x80, 0, 0, 5, 2, 0xAB, 0xCD}},
    {"FencePayloadCutToSixtyFour",
     [](auto& w) {
         // A 65-byte payload is cut to 64: the length byte reads 64, and only 64 bytes of 7
         // follow.
         return w.SendFence({3, Bytes(65, 7)});
     },
     [] {
         Bytes b{248, 0, 0, 0, 0, 0, 0, 3, 64};
         b.resize(b.size() + 64, 7);
         return b;
     }()},
    {"KeyEventPress",
     [](auto& w) { return w.KeyEvent(0xFF0D, true); },
     {4, 1, 1, 1, 0, 0, 0xFF, 0x0D}},
    {"KeyEventReleaseOfAUnicodeKeysym",
     [](auto& w) { return w.KeyEvent(0x010020AC, false); },
     {4, 0, 1, 1, 0x01, 0x00, 0x20, 0xAC}},
    {"ExtendedKeyEventPressOfALetter",
     [](auto& w) { return w.ExtendedKeyEvent('a', 0x1E, true); },
     {255, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0x1E}},
    {"ExtendedKeyEventReleaseOfAnE0PrefixedKey",
     [](auto& w) { return w.ExtendedKeyEvent(0xFF53, 0xCD, false); },
     {255, 0, 0, 0, 0, 0, 0xFF, 0x53, 0, 0, 0, 0xCD}},
    {"PointerEvent",
     [](auto& w) { return w.PointerEvent(0x05, 500, 375); },
     {5, 5, 0x01, 0xF4, 0x01, 0x77}},
    {"PointerEventOutsideTheFieldIsClamped",
     [](auto& w) { return w.PointerEvent(0x80, -1, 70000); },
     {5, 0x80, 0, 0, 0xFF, 0xFF}},
    {"ClientCutText",
     [](auto& w) { return w.ClientCutText(std::string("ab\0", 3)); },
     {6, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 0}},
    {"ClientCutTextEmpty", [](auto& w) { return w.ClientCutText(""); }, {6, 0, 0, 0, 0, 0, 0, 0}},
    {"ClipboardCapsLengthIsNegative",
     [](auto& w) { return w.ClipboardCaps(0x1F000001, std::vector<std::uint32_t>{0x400000}); },
     {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF8, 0x1F, 0, 0, 1, 0, 0x40, 0, 0}},
    {"ClipboardActionWithoutData",
     [](auto& w) { return w.ClipboardAction(0x02000001); },
     {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFC, 0x02, 0, 0, 1}},
    {"ClipboardActionWithData",
     [](auto& w) {
         // With the extended clipboard, the length field is negative, minus 4 flag bytes and 2
         // data bytes: -6, or 0xFFFFFFFA. The caps case gives -8, for the flags and one size.
         return w.ClipboardAction(0x10000001, Bytes{0x78, 0x9C});
     },
     {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFA, 0x10, 0, 0, 1, 0x78, 0x9C}},
};

class ClientMessageWriterTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ClientMessageWriterTest, SendsTheMessageWholeInOneCall) {
    // Each call is collected separately, so a message split over two calls would show up as a size
    // of 2.
    std::vector<Bytes> sent;
    const ClientMessageWriter writer([&](std::span<const std::uint8_t> message) {
        sent.emplace_back(message.begin(), message.end());
        return true;
    });
    EXPECT_TRUE(GetParam().write(writer));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], GetParam().bytes);
}

// The writer hands back what the send callback said: a session the send ended stays ended.
TEST_P(ClientMessageWriterTest, ReturnsWhetherTheSessionIsStillOpen) {
    int sends = 0;
    const ClientMessageWriter writer([&](std::span<const std::uint8_t>) {
        // Counting the calls shows the writer sends once and does not retry after false.
        ++sends;
        return false;
    });
    EXPECT_FALSE(GetParam().write(writer));
    EXPECT_EQ(sends, 1);
}

// Each case's name becomes the test name's suffix, so the names must stay unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, ClientMessageWriterTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::viewer::test
