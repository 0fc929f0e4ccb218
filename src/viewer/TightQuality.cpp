#include "viewer/TightQuality.h"

#include <algorithm>

namespace corvex::viewer {

std::optional<int> TightQuality::InForce() const {
    if (losslessRefresh_)
        return std::nullopt;
    const std::optional<int> quality = automatic_ ? chooser_.Quality() : fixed_;
    if (!quality)
        return std::nullopt;
    return std::clamp(*quality, 0, 9);
}

void TightQuality::UpdateEnded(std::uint64_t frameArea) {
    // Measured also while the quality is fixed, so that a switch to automatic starts from
    // what the link has shown.
    chooser_.Measured(throughput_.UpdateEnded());
    // The refresh is the first update since it was asked for that covers the whole frame.
    if (losslessRefresh_ && updateArea_ >= frameArea)
        losslessRefresh_ = false;
    updateArea_ = 0;
}

void TightQuality::BeginLosslessRefresh() {
    losslessRefresh_ = true;
    updateArea_ = 0;
}

} // namespace corvex::viewer
