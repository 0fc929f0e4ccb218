/*
 * Closes any held descriptor (negative means none) before taking fd.
 */
#include "net/base/UniqueFd.h"

#include <unistd.h>

namespace corvex::net {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

} // namespace corvex::net
