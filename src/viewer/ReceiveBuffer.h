#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
    std::size_t RecvReadPos() const { return readPos_; }
    std::size_t RecvWritePos() const { return writePos_; }

    // Take n bytes into dest, or nothing when fewer are buffered. n == 0 always succeeds.
    bool ReadBytes(void* dest, std::size_t n);
    bool PeekBytes(void* dest, std::size_t n) const;
    bool PeekByte(std::uint8_t& dest) const;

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

constexpr std::uint16_t Swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
constexpr std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Big-endian wire fields.
inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

} // namespace corvex::viewer
