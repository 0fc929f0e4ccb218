/*
 * Holds bytes in storage_ from begin_ up to end_. Take and Drop advance begin_, and Reserve moves
 * the held bytes to the front before growing, so consumed space is reused.
 */
#include "net/line/LineBuffer.h"

#include <algorithm>
#include <cstring>

namespace corvex::net {

char* LineBuffer::Reserve(std::size_t n) {
    // Example: begin_ 4, end_ 10 moves six bytes to the front, leaving end_ 6; Reserve(3) then
    // needs a size of 9.
    if (begin_ > 0) {
        const std::size_t held = Count();
        if (held > 0)
            std::memmove(storage_.data(), storage_.data() + begin_, held);
        begin_ = 0;
        end_ = held;
    }
    // Storage only grows here; only Release gives it back.
    if (storage_.size() < end_ + n)
        storage_.resize(end_ + n);
    return storage_.data() + end_;
}

void LineBuffer::Commit(std::size_t n) {
    // Clamped so that committing more than was reserved cannot run past the storage.
    end_ = std::min(end_ + n, storage_.size());
}

void LineBuffer::ReplaceFrom(std::size_t keep, std::string_view bytes) {
    // keep counts from the front of the held bytes and is cut to their number.
    const std::size_t kept = std::min(keep, Count());
    end_ = begin_ + kept;
    if (bytes.empty())
        return;
    std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
}

std::size_t LineBuffer::Take(void* out, std::size_t size) {
    const std::size_t n = std::min(size, Count());
    if (n == 0)
        return 0;
    std::memcpy(out, storage_.data() + begin_, n);
    Drop(n);
    return n;
}

void LineBuffer::Drop(std::size_t n) {
    begin_ += std::min(n, Count());
    // An emptied buffer restarts at zero, so the next Reserve has nothing to move.
    if (begin_ == end_)
        begin_ = end_ = 0;
}

std::size_t LineBuffer::Find(std::string_view pattern, std::size_t from) const {
    return View().find(pattern, from);
}

void LineBuffer::Release() {
    std::vector<char>().swap(storage_);
    begin_ = end_ = 0;
}

} // namespace corvex::net
