#pragma once

#include "viewer/QualityChooser.h"
#include "viewer/UpdateThroughput.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvex::viewer {

// The JPEG quality Tight asks for: a fixed one, none (every pixel exact), or one that follows
// the throughput measured per update; and, now and then, one lossless refresh of the whole
// frame before the quality in force comes back.
class TightQuality {
public:
    using TimePoint = UpdateThroughput::TimePoint;

    // 0 (smallest) to 9 (best); nothing: no JPEG. Used while not automatic.
    std::optional<int> Fixed() const { return fixed_; }
    void SetFixed(std::optional<int> quality) { fixed_ = quality; }
    bool Automatic() const { return automatic_; }
    void SetAutomatic(bool on) { automatic_ = on; }

    // The quality to ask for now; nothing: no JPEG.
    std::optional<int> InForce() const;
    // The quality the server was last told.
    void Announced(std::optional<int> quality) { announced_ = quality; }
    bool ChangedSinceAnnounced() const { return InForce() != announced_; }

    // The measure: chunks of the server's stream as they arrive and are handled, the area
    // the rectangles of the update under way drew.
    void ChunkArrived(std::size_t bytes, TimePoint now, bool updateUnderWay) {
        throughput_.ChunkArrived(bytes, now, updateUnderWay);
    }
    void ChunkHandled(TimePoint now) { throughput_.ChunkHandled(now); }
    void RectDecoded(std::uint64_t area) { updateArea_ += area; }
    // An update ended on a frame of frameArea pixels.
    void UpdateEnded(std::uint64_t frameArea);

    // Until an update covers the whole frame, no JPEG.
    void BeginLosslessRefresh();
    bool LosslessRefreshing() const { return losslessRefresh_; }
    const QualityChooser& Chooser() const { return chooser_; }

private:
    std::optional<int> fixed_;
    bool automatic_ = false;
    std::optional<int> announced_;
    UpdateThroughput throughput_;
    QualityChooser chooser_;
    bool losslessRefresh_ = false;
    std::uint64_t updateArea_ = 0; // pixels drawn by the update under way
};

} // namespace corvex::viewer
