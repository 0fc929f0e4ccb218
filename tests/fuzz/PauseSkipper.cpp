#include "PauseSkipper.h"

#include <cerrno>
#include <time.h>

namespace corvex::viewer::fuzz {

namespace {
thread_local bool skipping = false;
}

PauseSkipper::PauseSkipper() {
    skipping = true;
}

PauseSkipper::~PauseSkipper() {
    skipping = false;
}

} // namespace corvex::viewer::fuzz

// std::this_thread::sleep_for comes down to nanosleep; this definition takes the place of
// the C library's in the fuzzer binary only.
extern "C" int nanosleep(const timespec* request, timespec* remaining) {
    if (corvex::viewer::fuzz::skipping)
        return 0;
    const int error = clock_nanosleep(CLOCK_REALTIME, 0, request, remaining);
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}
