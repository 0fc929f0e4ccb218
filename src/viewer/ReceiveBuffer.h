#pragma once

#include "viewer/WireCursor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvex::viewer {

// The control's receive buffer: bytes arrive at the back in chunks and are taken from the
// front all-or-nothing. When a chunk would not fit, unread bytes move to the front or the
// buffer grows, so any message can be buffered whole and nothing is written past the end.
// Once the read position passes CompactAfter, a few unread bytes move to the front early,
// so the stream keeps to the first part of the storage.
class ReceiveBuffer {
public:
    static constexpr std::size_t InitialCapacity = 6553404;
    static constexpr std::size_t CompactAfter = 64 * 1024;

    ReceiveBuffer();

    // Room for at least n more bytes at the back; call Commit with what was written there.
    std::uint8_t* PrepareWrite(std::size_t n) {
        return readPos_ < compactFrom_ && n <= capacity_ - writePos_ ? storage_.get() + writePos_
                                                                     : MakeRoom(n);
    }
    void Commit(std::size_t n) {
        writePos_ += n < capacity_ - writePos_ ? n : capacity_ - writePos_;
    }

    std::size_t RecvCount() const { return writePos_ - readPos_; }
    std::size_t Capacity() const { return capacity_; }
    std::size_t RecvReadPos() const { return readPos_; }
    std::size_t RecvWritePos() const { return writePos_; }

    // Take n bytes into dest, or nothing when fewer are buffered. n == 0 always succeeds.
    bool ReadBytes(void* dest, std::size_t n);
    bool PeekBytes(void* dest, std::size_t n) const;
    bool PeekByte(std::uint8_t& dest) const;
    // The next n bytes as wire fields, taken from the buffer; nothing when fewer are
    // buffered. The bytes stay readable until the next PrepareWrite.
    std::optional<WireCursor> Take(std::size_t n) {
        if (n > RecvCount())
            return std::nullopt;
        const WireCursor fields(Data(), n);
        Consume(n);
        return fields;
    }

    // Unread bytes in place, for decoders that convert straight from the buffer.
    const std::uint8_t* Data() const { return storage_.get() + readPos_; }
    // Drop n unread bytes (n <= RecvCount()).
    void Consume(std::size_t n) {
        readPos_ += n < RecvCount() ? n : RecvCount();
        if (readPos_ == writePos_) {
            Clear();
        }
    }
    // Drop everything buffered.
    void Clear() {
        readPos_ = writePos_ = 0;
        compactFrom_ = CompactAfter;
    }

private:
    // PrepareWrite when the room at the back is too small.
    std::uint8_t* MakeRoom(std::size_t n);

    std::unique_ptr<std::uint8_t[]> storage_;
    std::size_t capacity_;
    std::size_t readPos_ = 0;
    std::size_t writePos_ = 0;
    // MakeRoom looks at the unread bytes again once the read position reaches this.
    std::size_t compactFrom_ = CompactAfter;
};

} // namespace corvex::viewer
