#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"

#include <cstdint>
#include <new>
#include <string>

namespace corvex::viewer {

bool TCorvexVNCViewer::FrameSizeAccepted(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= MaxFramePixels;
}

bool TCorvexVNCViewer::RefuseFrameSize(int width, int height) {
    return Abandon("Unsupported Frame Buffer Size:" + std::to_string(width) + "x" +
                   std::to_string(height));
}

// The frame starts again black at the new size: nothing of the old picture is kept. A size
// the frame already has changes nothing. A change costs the new frame's allocation only (its
// memory is not filled), and the full update that brings every pixel is asked for once the
// update that changed the size is over, however often it changed it.
bool TCorvexVNCViewer::DesktopSize(int width, int height) {
    if (!FrameSizeAccepted(width, height))
        return RefuseFrameSize(width, height);
    if (width == frameWidth_ && height == frameHeight_)
        return true;
    try {
        // The old buffer goes first, so that two never take memory at once.
        *frameBitmap_ = FrameBitmap(0, 0);
        *frameBitmap_ = FrameBitmap(width, height);
    } catch (const std::bad_alloc&) {
        return RefuseFrameSize(width, height);
    }
    frameWidth_ = width;
    frameHeight_ = height;
    resizedInUpdate_ = true;
    display_.SetFrame(frameBitmap_.get());
    if (!Raise(OnFrameSize, frameWidth_, frameHeight_))
        return false;
    return StaysOpen([&] {
        // Offsets past the new frame's end come back inside it.
        display_.SetScrollX(display_.ScrollX());
        display_.SetScrollY(display_.ScrollY());
        host_.Invalidate();
    });
}

bool TCorvexVNCViewer::UpdateEnded() {
    if (!RepaintDecoded() || !QualityAfterUpdate())
        return false;
    if (!resizedInUpdate_)
        return true;
    resizedInUpdate_ = false;
    // Continuous updates cover the frame at its new size.
    if (continuousUpdates_ && !SetContinuousUpdates(true))
        return false;
    return RequestFullUpdate();
}

} // namespace corvex::viewer
