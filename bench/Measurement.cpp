/*
 * Collects the runs of one receiver over one stream: a failed run keeps only the first error,
 * while a successful one adds its time and, when pixels came back, a frame check. The rates divide
 * stream totals by the median time.
 */
#include "Measurement.h"

#include <algorithm>

namespace corvex::bench {

void Measurement::Add(const Reception& run, const support::Stream& stream) {
    if (!run.ok) {
        if (error.empty())
            error = run.error;
        return;
    }
    seconds.push_back(run.time.count());
    // An empty frame means this run returned no pixels, so it leaves both frameChecked and frameOk
    // as they were.
    if (!run.frame.pixels.empty()) {
        frameChecked = true;
        frameOk = frameOk && run.frame == stream.finalFrame;
    }
}

double Measurement::MedianSeconds() const {
    if (seconds.empty())
        return 0;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t mid = sorted.size() / 2;
    // An even count averages the two middle values: times {1, 3, 4, 8} give (3 + 4) / 2 = 3.5.
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double Measurement::MegabytesPerSecond(const support::Stream& stream) const {
    const double s = MedianSeconds();
    return s > 0 ? static_cast<double>(stream.bytes.size()) / 1e6 / s : 0;
}

double Measurement::MegapixelsPerSecond(const support::Stream& stream) const {
    const double s = MedianSeconds();
    return s > 0 ? static_cast<double>(stream.rectPixels) / 1e6 / s : 0;
}

} // namespace corvex::bench
