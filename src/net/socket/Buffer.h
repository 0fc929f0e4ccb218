#pragma once

#include <cstdint>
#include <memory>

namespace corvex::net {

// One block of the send queue: bytes are appended at WritePos and taken from ReadPos. The
// space before ReadPos is reused only once the block is empty, when both positions return
// to 0.
class TBuffer {
public:
    // Size of a block created with a size of 0 or less.
    static constexpr int DefaultCapacity = 1514;

    explicit TBuffer(int size);

    // Reallocates the storage, keeping the bytes written so far. Never shrinks below
    // WritePos.
    void SetCapacity(int size);

    // Appends as much of data as fits; returns the number of bytes taken.
    int Write(const void* data, int len);
    // The unread bytes: their address and count (nullptr and 0 when there are none).
    const std::uint8_t* Peek(int& len) const;
    // Takes up to len unread bytes out; returns how many were taken.
    int Remove(int len);

    int Capacity() const { return capacity_; }
    int ReadPos() const { return readPos_; }
    int WritePos() const { return writePos_; }

private:
    std::unique_ptr<std::uint8_t[]> storage_;
    int capacity_ = 0;
    int writePos_ = 0;
    int readPos_ = 0;
};

} // namespace corvex::net
