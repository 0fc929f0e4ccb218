#include "viewer/ReceiveBuffer.h"

#include <cstring>
#include <utility>

namespace corvex::viewer {

ReceiveBuffer::ReceiveBuffer()
    : storage_(std::make_unique_for_overwrite<std::uint8_t[]>(InitialCapacity)),
      capacity_(InitialCapacity) {}

std::uint8_t* ReceiveBuffer::MakeRoom(std::size_t n) {
    const std::size_t unread = RecvCount();
    if (n <= capacity_ - writePos_) {
        // Read far enough: move the unread bytes to the front when they are few next to the
        // consumed ones; otherwise look again once more has been taken.
        if (unread > readPos_ / 8) {
            compactFrom_ = readPos_ + 1;
            return storage_.get() + writePos_;
        }
        std::memmove(storage_.get(), storage_.get() + readPos_, unread);
    } else if (readPos_ >= unread && capacity_ - unread >= n) {
        // Few unread bytes behind many consumed ones: moving them is cheaper than
        // growing, and costs no more than the room it wins.
        std::memmove(storage_.get(), storage_.get() + readPos_, unread);
    } else {
        std::size_t capacity = capacity_;
        while (capacity - unread < n) {
            capacity *= 2;
        }
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        std::memcpy(grown.get(), storage_.get() + readPos_, unread);
        storage_ = std::move(grown);
        capacity_ = capacity;
    }
    readPos_ = 0;
    writePos_ = unread;
    compactFrom_ = CompactAfter;
    return storage_.get() + writePos_;
}

bool ReceiveBuffer::ReadBytes(void* dest, std::size_t n) {
    if (!PeekBytes(dest, n)) {
        return false;
    }
    Consume(n);
    return true;
}

bool ReceiveBuffer::PeekBytes(void* dest, std::size_t n) const {
    if (n > RecvCount()) {
        return false;
    }
    if (n > 0) {
        std::memcpy(dest, Data(), n);
    }
    return true;
}

bool ReceiveBuffer::PeekByte(std::uint8_t& dest) const {
    return PeekBytes(&dest, 1);
}

} // namespace corvex::viewer
