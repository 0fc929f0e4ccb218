#pragma once

#include "viewer/UpdateTimer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace corvex::viewer {

// Paces the desktop sizes asked of the server while the view is being resized: the first
// goes at once and opens a gap; within a gap only the latest size is kept, and it goes when
// the gap is over, opening the next one. So at most one size goes per gap and the last one
// asked for always goes. The gaps run on the current thread's event loop.
class DesktopSizeThrottle {
public:
    static constexpr std::chrono::milliseconds DefaultGap{250};
    using Send = std::function<void(int width, int height)>;

    explicit DesktopSizeThrottle(Send send, std::chrono::milliseconds gap = DefaultGap);

    void Request(int width, int height);
    // Inside a gap: later sizes wait for its end.
    bool InGap() const { return timer_.Enabled(); }
    // A size waits for the gap's end.
    bool Waiting() const { return waiting_.has_value(); }
    // Forgets the size waiting, and the gap.
    void Reset();

private:
    using Size = std::pair<int, int>;
    void GapOver();
    void SendNow(Size size);

    Send send_;
    std::optional<Size> waiting_;
    Size lastSent_{0, 0};
    UpdateTimer timer_;
};

} // namespace corvex::viewer
