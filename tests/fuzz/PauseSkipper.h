#pragma once

namespace corvex::viewer::fuzz {

// While one exists, sleeps on the thread that made it return at once. The logon pauses
// briefly before announcing its encoding; per input that pause would cost more than
// everything else together. Sleeps on other threads (libFuzzer's own) still sleep.
class PauseSkipper {
public:
    PauseSkipper();
    ~PauseSkipper();
    PauseSkipper(const PauseSkipper&) = delete;
    PauseSkipper& operator=(const PauseSkipper&) = delete;
};

} // namespace corvex::viewer::fuzz
