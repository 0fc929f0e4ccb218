/*
 * Tests a fixed-capacity byte block that keeps separate read and write positions. Write appends
 * only up to the capacity, Peek exposes the unread bytes, and Remove advances the read position.
 * Emptying the block resets both positions to 0, so the whole capacity can be used again.
 * SetCapacity resizes while keeping every unread byte, even when asked for less room than they
 * need.
 */
#include "net/socket/Buffer.h"

#include <gtest/gtest.h>
#include <string>

namespace corvex::net {
namespace {

// Copies the unread bytes into a string, or returns an empty one when Peek gives null.
std::string Unread(const TBuffer& block) {
    int len = 0;
    const std::uint8_t* data = block.Peek(len);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), len);
}

TEST(TBufferTest, SizeOfZeroOrLessGivesTheDefaultCapacity) {
    for (const int size : {0, -1, -70000})
        EXPECT_EQ(TBuffer(size).Capacity(), 1514) << size;
    EXPECT_EQ(TBuffer(7).Capacity(), 7);
}

TEST(TBufferTest, WriteTakesOnlyWhatFits) {
    TBuffer block(5);
    EXPECT_EQ(block.Write("abc", 3), 3);
    EXPECT_EQ(block.Write("defgh", 5), 2);
    EXPECT_EQ(block.Write("x", 1), 0);
    EXPECT_EQ(Unread(block), "abcde");
}

TEST(TBufferTest, PeekOfAnEmptyBlockGivesNothing) {
    TBuffer block(4);
    int len = 99;
    EXPECT_EQ(block.Peek(len), nullptr);
    EXPECT_EQ(len, 0);
}

TEST(TBufferTest, RemoveTakesAtMostTheUnreadBytesAndAnEmptiedBlockIsWholeAgain) {
    TBuffer block(6);
    block.Write("abcdef", 6);
    EXPECT_EQ(block.Remove(2), 2);
    EXPECT_EQ(Unread(block), "cdef");
    // The write position sits at the capacity of 6. Space freed in front is not reused until the
    // block is empty.
    EXPECT_EQ(block.Write("z", 1), 0) << "space before ReadPos is not reused";
    EXPECT_EQ(block.Remove(100), 4);
    EXPECT_EQ(block.ReadPos(), 0);
    EXPECT_EQ(block.WritePos(), 0);
    EXPECT_EQ(block.Remove(1), 0);
    EXPECT_EQ(block.Write("123456", 6), 6);
}

TEST(TBufferTest, SetCapacityKeepsTheWrittenBytes) {
    TBuffer block(3);
    block.Write("abc", 3);
    block.Remove(1);
    block.SetCapacity(10);
    EXPECT_EQ(block.Capacity(), 10);
    EXPECT_EQ(Unread(block), "bc");
    // With capacity 10 and write position 3 (the "b" and "c" were not moved forward), 10 - 3 = 7
    // bytes fit.
    EXPECT_EQ(block.Write("defghijk", 8), 7);
    EXPECT_EQ(Unread(block), "bcdefghij");
}

TEST(TBufferTest, SetCapacityNeverCutsUnreadBytes) {
    TBuffer block(8);
    block.Write("abcdefgh", 8);
    block.SetCapacity(2);
    EXPECT_EQ(Unread(block), "abcdefgh");
}

} // namespace
} // namespace corvex::net
