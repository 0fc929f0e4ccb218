#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/types.h>

namespace corvex::net::posix {

// Bytes read ahead from a stream socket, so that small reads are copies and not system
// calls. The storage is allocated on the first fill.
class PosixReadBuffer {
public:
    static constexpr std::size_t kCapacity = 64 * 1024;

    std::size_t Size() const { return end_ - begin_; }
    std::size_t Room() const { return kCapacity - Size(); }
    // One recv(2) into the free room with the given flags: its result (errno set when
    // negative).
    ssize_t Fill(int fd, int flags);
    // Copies up to len bytes to out; removes them unless peek. Returns the count copied.
    std::size_t Copy(char* out, std::size_t len, bool peek) {
        const std::size_t count = std::min(len, Size());
        if (count == 0) {
            return 0;
        }
        const char* const from = data_.get() + begin_;
        if (!peek) {
            begin_ += count;
            if (begin_ == end_) {
                begin_ = end_ = 0;
            }
        }
        // Last, so that nothing needs reloading after it: the bytes stay in place until the
        // next Fill.
        std::memcpy(out, from, count);
        return count;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

} // namespace corvex::net::posix
