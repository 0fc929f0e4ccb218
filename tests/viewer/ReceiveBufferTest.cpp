/*
 * Exercises ReceiveBuffer, which is filled through PrepareWrite and Commit and drained through
 * ReadBytes, PeekBytes, PeekByte and Consume. Each test follows the read and write positions:
 * reads that take all or nothing, both positions returning to zero once everything is taken,
 * growth past the initial capacity, unread bytes moved to the front of the same storage, and
 * Commit held to the prepared room. The byte-order helpers are checked last.
 */
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace corvex::viewer {
namespace {

// Byte number i of an endless test stream.
std::uint8_t StreamByte(std::size_t i) {
    // The value depends on the position, so a byte that ends up at the wrong offset is likely to
    // fail the comparison in HoldsStream.
    return static_cast<std::uint8_t>(i * 7 + i / 251);
}

// Appends `n` stream bytes starting at stream offset `from`.
void Append(ReceiveBuffer& buffer, std::size_t from, std::size_t n) {
    // Bytes are written into the room PrepareWrite hands back and count as received only once
    // Commit moves the write position.
    std::uint8_t* p = buffer.PrepareWrite(n);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = StreamByte(from + i);
    }
    buffer.Commit(n);
}

// True when every unread byte matches the stream from offset `from`, so after Consume(k) on a
// stream begun at 0 it is called with k; an empty buffer holds any stream.
bool HoldsStream(const ReceiveBuffer& buffer, std::size_t from) {
    for (std::size_t i = 0; i < buffer.RecvCount(); ++i) {
        if (buffer.Data()[i] != StreamByte(from + i)) {
            return false;
        }
    }
    return true;
}

TEST(ReceiveBufferTest, ReadsAreAllOrNothing) {
    ReceiveBuffer buffer;
    Append(buffer, 0, 10);
    std::uint8_t out[16] = {};
    // Asking for 11 of 10 bytes fails and leaves the buffer and `out` as they were, which the
    // unchanged count and zero first byte confirm.
    EXPECT_FALSE(buffer.ReadBytes(out, 11));
    EXPECT_FALSE(buffer.PeekBytes(out, 11));
    EXPECT_EQ(buffer.RecvCount(), 10u);
    EXPECT_EQ(out[0], 0);

    // A zero-byte read succeeds, and peeks never move the read position.
    EXPECT_TRUE(buffer.ReadBytes(out, 0));
    EXPECT_TRUE(buffer.PeekBytes(out, 4));
    EXPECT_EQ(buffer.RecvReadPos(), 0u);
    std::uint8_t first = 0;
    EXPECT_TRUE(buffer.PeekByte(first));
    EXPECT_EQ(first, StreamByte(0));

    // After four bytes are read: read position 4, write position 10, six unread bytes starting at
    // stream byte 4.
    EXPECT_TRUE(buffer.ReadBytes(out, 4));
    EXPECT_EQ(out[3], StreamByte(3));
    EXPECT_EQ(buffer.RecvReadPos(), 4u);
    EXPECT_EQ(buffer.RecvWritePos(), 10u);
    EXPECT_EQ(buffer.RecvCount(), 6u);
    EXPECT_TRUE(HoldsStream(buffer, 4));
}

TEST(ReceiveBufferTest, PositionsReturnToZeroWhenEverythingIsTaken) {
    ReceiveBuffer buffer;
    Append(buffer, 0, 10);
    std::uint8_t out[10];
    ASSERT_TRUE(buffer.ReadBytes(out, 10));
    // Taking the last unread byte resets both positions, so the next write starts at the front.
    EXPECT_EQ(buffer.RecvReadPos(), 0u);
    EXPECT_EQ(buffer.RecvWritePos(), 0u);
    std::uint8_t byte;
    EXPECT_FALSE(buffer.PeekByte(byte));

    Append(buffer, 0, 10);
    buffer.Consume(3);
    EXPECT_EQ(buffer.RecvReadPos(), 3u);
    // Consume(3) then Consume(7) empties the buffer as a full read does, and the write position
    // also returns to 0.
    buffer.Consume(7);
    EXPECT_EQ(buffer.RecvWritePos(), 0u);

    Append(buffer, 0, 10);
    buffer.Clear();
    EXPECT_EQ(buffer.RecvCount(), 0u);
    EXPECT_EQ(buffer.RecvWritePos(), 0u);
}

// A message far larger than the initial capacity (a 3840 x 2160 rectangle at 32 bits per
// pixel) arriving in small chunks is kept whole.
TEST(ReceiveBufferTest, GrowsWhenUnreadBytesDoNotFit) {
    ReceiveBuffer buffer;
    // 3840 x 2160 x 4 = 33 177 600 bytes, plus the first 100, arriving in 4096-byte chunks.
    const std::size_t total = 3840u * 2160u * 4u + 100;
    Append(buffer, 0, 100);
    // With 60 consumed first, 33 177 640 bytes must stay unread from stream offset 60, so growing
    // keeps the unread bytes in order.
    buffer.Consume(60);
    std::size_t written = 100;
    while (written < total) {
        const std::size_t n = std::min<std::size_t>(4096, total - written);
        Append(buffer, written, n);
        written += n;
    }
    EXPECT_EQ(buffer.RecvCount(), total - 60);
    EXPECT_TRUE(HoldsStream(buffer, 60));
}

// Behind a long run of consumed bytes, a few unread ones move to the front instead.
TEST(ReceiveBufferTest, MovesFewUnreadBytesToTheFrontWhenTheEndIsReached) {
    ReceiveBuffer buffer;
    const std::size_t capacity = ReceiveBuffer::InitialCapacity;
    std::size_t written = 0;
    // Stops before a write that would not fit, so `written` is the largest multiple of 256 not
    // above InitialCapacity.
    while (written + 256 <= capacity) {
        Append(buffer, written, 256);
        written += 256;
    }
    buffer.Consume(written - 100);
    // Data() points at the read position, so subtracting RecvReadPos() gives the start of the
    // storage.
    const std::uint8_t* front = buffer.Data() - buffer.RecvReadPos();
    Append(buffer, written, 256);
    // The next 256 bytes do not fit at the end, so the 100 unread ones move to the front first:
    // write position 100 + 256 = 356.
    EXPECT_EQ(buffer.RecvReadPos(), 0u);
    EXPECT_EQ(buffer.RecvWritePos(), 356u);
    EXPECT_EQ(buffer.Data(), front) << "compacting needs no new storage";
    EXPECT_TRUE(HoldsStream(buffer, written - 100));
}

// Past CompactAfter consumed bytes, a few unread ones move to the front at the next write;
// many unread ones stay until enough of them are taken.
TEST(ReceiveBufferTest, MovesFewUnreadBytesToTheFrontOnceReadFarEnough) {
    ReceiveBuffer buffer;
    const std::size_t far = ReceiveBuffer::CompactAfter;
    Append(buffer, 0, far + 100);
    const std::uint8_t* front = buffer.Data();
    buffer.Consume(far);
    // Past CompactAfter consumed, this write moves the 100 unread bytes to the front in the same
    // storage: 100 + 256 = 356.
    Append(buffer, far + 100, 256);
    EXPECT_EQ(buffer.RecvReadPos(), 0u);
    EXPECT_EQ(buffer.RecvWritePos(), 356u);
    EXPECT_EQ(buffer.Data(), front);
    EXPECT_TRUE(HoldsStream(buffer, far));

    std::size_t written = far + 356;
    Append(buffer, written, 2 * far);
    written += 2 * far;
    // Leaves 356 + far unread bytes, which the buffer treats as too many to move.
    buffer.Consume(far);
    Append(buffer, written, 256);
    written += 256;
    EXPECT_EQ(buffer.RecvReadPos(), far) << "the unread part is too large to move yet";
    // Only 10 unread remain, so the next write moves them: write position 10 + 256 = 266.
    buffer.Consume(buffer.RecvCount() - 10);
    Append(buffer, written, 256);
    written += 256;
    EXPECT_EQ(buffer.RecvReadPos(), 0u);
    EXPECT_EQ(buffer.RecvWritePos(), 266u);
    EXPECT_TRUE(HoldsStream(buffer, written - 266));
}

TEST(ReceiveBufferTest, CommitNeverPassesThePreparedRoom) {
    ReceiveBuffer buffer;
    buffer.PrepareWrite(16);
    // Committing more than was prepared stops at InitialCapacity, and Consume past the unread
    // count empties the buffer rather than failing.
    buffer.Commit(ReceiveBuffer::InitialCapacity + 1000);
    EXPECT_EQ(buffer.RecvWritePos(), ReceiveBuffer::InitialCapacity);
    buffer.Consume(ReceiveBuffer::InitialCapacity + 5);
    EXPECT_EQ(buffer.RecvCount(), 0u);
}

TEST(ReceiveBufferTest, ByteOrderHelpers) {
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
    // ReadU16 and ReadU32 read big-endian; the 0x80 and 0xFE bytes check that high bits are read
    // unsigned.
    const std::uint8_t wire[4] = {0x80, 0x01, 0xFE, 0x02};
    EXPECT_EQ(ReadU16(wire), 0x8001);
    EXPECT_EQ(ReadU32(wire), 0x8001FE02u);
}

} // namespace
} // namespace corvex::viewer
