// Tight's JPEG quality during a session: the throughput measure it may follow, the
// announcements when it changes, and the lossless refresh.

#include "viewer/CodecEncodings.h"
#include "viewer/CorvexVNCViewer.h"

namespace corvex::viewer {

void TCorvexVNCViewer::MeasureChunk(std::size_t bytes) {
    if (!SessionRunning())
        return;
    const TMsgState state = reader_.MsgState();
    tightQuality_.ChunkArrived(bytes, clock_(), state == msRectHeader || state == msRectData);
}

void TCorvexVNCViewer::ChunkHandled() {
    tightQuality_.ChunkHandled(clock_());
}

bool TCorvexVNCViewer::QualityAfterUpdate() {
    tightQuality_.UpdateEnded(static_cast<std::uint64_t>(frameWidth_) *
                              static_cast<std::uint64_t>(frameHeight_));
    return AnnounceQualityChange();
}

bool TCorvexVNCViewer::AnnounceQualityChange() {
    if (!SessionRunning() || !UsesTight(codec_) || !tightQuality_.ChangedSinceAnnounced())
        return true;
    return SendEncodings(codec_);
}

bool TCorvexVNCViewer::RequestLosslessRefresh() {
    if (!SessionRunning())
        return true;
    tightQuality_.BeginLosslessRefresh();
    return AnnounceQualityChange() && RequestFullUpdate();
}

} // namespace corvex::viewer
