#include "net/platform/PosixReadBuffer.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace corvex::net::posix {

ssize_t PosixReadBuffer::Fill(int fd, int flags) {
    if (!data_) {
        data_ = std::make_unique<char[]>(kCapacity);
    }
    // Move the unread bytes to the front once the tail room runs short.
    if (begin_ > 0 && kCapacity - end_ < kCapacity / 2) {
        std::memmove(data_.get(), data_.get() + begin_, Size());
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == kCapacity) {
        return 0;
    }
    ssize_t got;
    do {
        got = ::recv(fd, data_.get() + end_, kCapacity - end_, flags);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        end_ += static_cast<std::size_t>(got);
    }
    return got;
}

} // namespace corvex::net::posix
