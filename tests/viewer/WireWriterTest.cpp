#include "viewer/WireWriter.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>

namespace corvex::viewer {
namespace {

using Bytes8 = std::array<std::uint8_t, 8>;

// Eight bytes marked 0xEE, to show which ones a writer wrote.
Bytes8 Marked() {
    Bytes8 bytes;
    bytes.fill(0xEE);
    return bytes;
}

TEST(WireWriterTest, FieldsGoOutBigEndianInOrder) {
    std::array<std::uint8_t, 16> out{};
    WireWriter fields(out.data(), out.size());
    fields.U8(0xA5);
    fields.U16(0x1234);
    fields.U32(0x89ABCDEFu);
    fields.Zeros(2);
    const std::uint8_t text[] = {'h', 'i'};
    fields.Bytes(text, sizeof text);
    fields.U32(0xFFFFFF21u); // a negative encoding number, -223, as it goes on the wire
    EXPECT_EQ(out, (std::array<std::uint8_t, 16>{0xA5, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0, 0,
                                                 'h', 'i', 0xFF, 0xFF, 0xFF, 0x21, 0}));
    EXPECT_EQ(fields.Remaining(), 1u);
    EXPECT_FALSE(fields.Overrun());
}

// A field that does not fit is not written even in part, nor is anything after it, and
// nothing outside the buffer is touched: the bytes past its end here stay 0xEE.
TEST(WireWriterTest, AFieldPastTheEndIsRefused) {
    Bytes8 out = Marked();
    WireWriter fields(out.data(), 5);
    fields.U16(0x0102);
    fields.U32(0x03040506u); // three bytes left: refused whole
    EXPECT_TRUE(fields.Overrun());
    EXPECT_EQ(fields.Remaining(), 0u);
    fields.U8(0x07); // would fit, but the message is already broken
    fields.Zeros(1);
    const std::uint8_t more[] = {8, 9};
    fields.Bytes(more, sizeof more);
    EXPECT_EQ(out, (Bytes8{0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_TRUE(fields.Overrun());
}

// Padding overwrites what the buffer held; filling it exactly is no overrun.
TEST(WireWriterTest, ExactlyFullIsNotAnOverrun) {
    Bytes8 out = Marked();
    WireWriter fields(out.data(), 6);
    fields.U32(0x01020304u);
    fields.Zeros(2);
    fields.Bytes(nullptr, 0); // nothing to write still fits
    EXPECT_EQ(out, (Bytes8{1, 2, 3, 4, 0, 0, 0xEE, 0xEE}));
    EXPECT_EQ(fields.Remaining(), 0u);
    EXPECT_FALSE(fields.Overrun());
}

} // namespace
} // namespace corvex::viewer
