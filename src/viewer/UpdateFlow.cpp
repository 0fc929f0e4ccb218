// Pipelined pacing: a request goes out as soon as the server begins to answer the last one,
// so the server prepares the next update while this one arrives; continuous updates and
// fences where the server offers them.

#include "viewer/CorvexVNCViewer.h"

#include <tuple>

namespace corvex::viewer {

void TCorvexVNCViewer::StartUpdateFlow() {
    pipelined_ = pacing_ == UpdatePacing::Pipelined;
    reader_.SetPushMessagesAnnounced(pipelined_);
    requestDue_ = true;
    rateAllows_ = true;
    continuousUpdatesOffered_ = false;
    continuousUpdates_ = false;
    endsAwaited_ = 0;
    fencesOffered_ = false;
    fencesAnswered_ = 0;
    formatMarks_.clear();
}

bool TCorvexVNCViewer::BeginUpdateFlow() {
    return !pipelined_ || RequestWhenDue();
}

bool TCorvexVNCViewer::RequestWhenDue() {
    if (!pipelined_ || !requestFreames_ || continuousUpdates_ || !requestDue_ || !rateAllows_)
        return true;
    return RequestUpdate();
}

bool TCorvexVNCViewer::UpdateBegun() {
    requestDue_ = true;
    return RequestWhenDue();
}

bool TCorvexVNCViewer::SetContinuousUpdates(bool enable,
                                            std::optional<viewer::PixelFormat> format) {
    continuousUpdates_ = enable;
    if (!enable) {
        ++endsAwaited_;
        formatMarks_.push_back(std::move(format));
    }
    return messages_.EnableContinuousUpdates(enable, 0, 0, static_cast<std::uint16_t>(frameWidth_),
                                             static_cast<std::uint16_t>(frameHeight_));
}

void TCorvexVNCViewer::MarkReached() {
    if (formatMarks_.empty())
        return;
    const std::optional<viewer::PixelFormat> format = formatMarks_.front();
    formatMarks_.pop_front();
    if (format)
        SetActiveFormat(*format);
}

bool TCorvexVNCViewer::EndOfContinuousUpdates() {
    if (endsAwaited_ > 0) {
        --endsAwaited_;
        MarkReached();
        return true;
    }
    if (!continuousUpdatesOffered_) {
        // The server's answer to the announcement: it offers them.
        continuousUpdatesOffered_ = true;
        return !requestFreames_ || SetContinuousUpdates(true);
    }
    // The server stopped on its own: back to requests.
    continuousUpdates_ = false;
    requestDue_ = true;
    return RequestWhenDue();
}

bool TCorvexVNCViewer::ServerFence(const Fence& fence) {
    fencesOffered_ = true;
    if (!fence.IsRequest()) {
        MarkReached();
        return true;
    }
    ++fencesAnswered_;
    return messages_.SendFence(FenceAnswer(fence));
}

} // namespace corvex::viewer
