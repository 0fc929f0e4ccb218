#pragma once

#include "reference/Reception.h"
#include "streams/Stream.h"

#include <string>
#include <vector>

namespace corvex::bench {

// The repeated runs of one receiver over one stream.
struct Measurement {
    std::vector<double> seconds; // one per successful run
    std::string error;           // the first failure, if any
    bool frameChecked = false;
    bool frameOk = true; // every run's final frame equalled the stream's

    void Add(const Reception& run, const support::Stream& stream);
    double MedianSeconds() const;
    double MegabytesPerSecond(const support::Stream& stream) const;
    double MegapixelsPerSecond(const support::Stream& stream) const;
};

} // namespace corvex::bench
