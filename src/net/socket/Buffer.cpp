/*
 * A fixed-capacity send-queue block: Write appends at the write position, Peek and Remove take
 * from the read position, and both positions go back to 0 once every written byte has been
 * removed.
 */
#include "net/socket/Buffer.h"

#include <algorithm>
#include <cstring>

namespace corvex::net {

TBuffer::TBuffer(int size) {
    SetCapacity(size);
}

void TBuffer::SetCapacity(int size) {
    if (size <= 0)
        size = DefaultCapacity;
    // Written bytes are kept from offset 0 up to WritePos, already removed ones included, so the
    // new size never drops below WritePos: asking for 1000 while unread bytes reach WritePos 1200
    // gives 1200.
    const bool holdsBytes = writePos_ != readPos_;
    if (holdsBytes)
        size = std::max(size, writePos_);
    if (size == capacity_)
        return;
    auto storage = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size));
    if (holdsBytes)
        std::memcpy(storage.get(), storage_.get(), static_cast<std::size_t>(writePos_));
    storage_ = std::move(storage);
    capacity_ = size;
}

int TBuffer::Write(const void* data, int len) {
    const int room = capacity_ - writePos_;
    if (room <= 0 || len <= 0)
        return 0;
    const int n = std::min(room, len);
    std::memcpy(storage_.get() + writePos_, data, static_cast<std::size_t>(n));
    writePos_ += n;
    return n;
}

const std::uint8_t* TBuffer::Peek(int& len) const {
    len = writePos_ - readPos_;
    if (len > 0)
        return storage_.get() + readPos_;
    len = 0;
    return nullptr;
}

int TBuffer::Remove(int len) {
    const int unread = writePos_ - readPos_;
    if (unread <= 0)
        return 0;
    len = std::clamp(len, 0, unread);
    readPos_ += len;
    if (readPos_ == writePos_)
        readPos_ = writePos_ = 0;
    return len;
}

} // namespace corvex::net
