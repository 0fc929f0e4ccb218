/*
 * Adds up an update's bytes and the time spent waiting on the wire between handled chunks, then
 * hands both over and clears them when the update ends.
 */
#include "viewer/UpdateThroughput.h"

namespace corvex::viewer {

void UpdateThroughput::ChunkArrived(std::size_t bytes, TimePoint now, bool updateUnderWay) {
    current_.bytes += bytes;
    if (updateUnderWay && now > lastHandled_)
        current_.wireTime += now - lastHandled_;
}

UpdateMeasure UpdateThroughput::UpdateEnded() {
    const UpdateMeasure ended = current_;
    current_ = {};
    return ended;
}

} // namespace corvex::viewer
