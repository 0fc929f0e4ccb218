#pragma once

#include "viewer/UpdateThroughput.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvex::viewer {

// Chooses Tight's JPEG quality from the throughput measured per update: none (every pixel
// exact) on a fast link, lower qualities as the bandwidth falls. The estimate is smoothed
// over the last few updates, and a choice changes only when the estimate has left its band
// by a margin, so a link near a boundary does not make the control flip between two.
class QualityChooser {
public:
    // Updates smaller than this say more about the round trip than about the bandwidth;
    // they are not counted.
    static constexpr std::uint64_t MinMeasuredBytes = 16 * 1024;

    // Takes one update's measure; true when the chosen quality changed.
    bool Measured(const UpdateMeasure& measure);
    // Nothing: no JPEG. Before any measure: no JPEG.
    std::optional<int> Quality() const;
    // The smoothed estimate in kbit/s; nothing before a measure with a wait in it (the link
    // has kept up with the control so far).
    std::optional<double> KbitPerSecond() const;

private:
    static std::size_t BandOf(double kbitPerSecond);

    double bytes_ = 0;   // decaying sums of the updates' bytes
    double seconds_ = 0; // and of their waits
    std::size_t band_ = 0;
};

} // namespace corvex::viewer
