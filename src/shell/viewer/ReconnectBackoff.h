#pragma once

#include <chrono>

namespace corvex::shell {

// The waits between automatic reconnection attempts: 1 s before the first, then twice as
// long before each next one, never more than 30 s. A session that is up again starts over.
class ReconnectBackoff {
public:
    static constexpr std::chrono::seconds First{1};
    static constexpr std::chrono::seconds Longest{30};

    // The wait before the next attempt; each call counts one attempt.
    std::chrono::seconds Next();
    // Attempts counted since the last Reset.
    int Attempts() const { return attempts_; }
    void Reset() { attempts_ = 0; }

private:
    int attempts_ = 0;
};

} // namespace corvex::shell
