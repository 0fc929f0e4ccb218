#pragma once

#include "viewer/display/StretchRatio.h"

#include <chrono>
#include <utility>
#include <vector>

namespace corvex::viewer {

// The frame areas decoded in the update under way, to be repainted together when it ends:
// one paint per update however thinly its bytes arrive. An update that takes long (a slow
// link, a large screen) is still shown as it comes, at most every FlushEvery.
class PendingRepaints {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds FlushEvery{250};

    void Add(const ViewRect& area, Clock::time_point now) {
        if (areas_.empty())
            since_ = now;
        areas_.push_back(area);
    }
    // Whether the oldest area has waited long enough to be painted before the update ends.
    bool Due(Clock::time_point now) const { return !areas_.empty() && now - since_ >= FlushEvery; }
    // The areas in the order they came; none are left.
    std::vector<ViewRect> Take() { return std::exchange(areas_, {}); }

private:
    std::vector<ViewRect> areas_;
    Clock::time_point since_{};
};

} // namespace corvex::viewer
