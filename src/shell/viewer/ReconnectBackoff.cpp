/*
 * Doubles from First once per counted attempt, stopping at Longest so the value cannot overflow:
 * attempt six gives 32, returned as 30.
 */
#include "shell/viewer/ReconnectBackoff.h"

namespace corvex::shell {

std::chrono::seconds ReconnectBackoff::Next() {
    std::chrono::seconds wait = First;
    for (int i = 0; i < attempts_ && wait < Longest; ++i) {
        wait *= 2;
    }
    ++attempts_;
    return wait < Longest ? wait : Longest;
}

} // namespace corvex::shell
