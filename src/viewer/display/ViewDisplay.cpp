/*
 * Shows a frame bitmap it does not own in the host's control, either copied at natural size or
 * stretched per axis to fill the control. Unstretched, the whole frame is drawn at the centring
 * margin minus the scroll offsets, and RefreshOffsets pulls the offsets back from any visible
 * scroll bar before each draw or mapping. Stretched, the scroll ranges are 0 and every draw
 * recomputes each axis's ratio from the current client and frame extents, maps the rectangle with
 * MapStretchRect and hands both areas to StretchToView. ViewToFrame uses the same offsets or
 * ratios, so a position maps to the pixel drawn there.
 */
#include "viewer/display/ViewDisplay.h"

#include "viewer/FrameBitmap.h"
#include "viewer/display/StretchRatio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvex::viewer {

namespace {

// A pan offset for one axis: 0 when the frame fits; past the end it stops one short of the
// offset that would bring the frame's last pixel to the control's edge.
int ClampOffset(int value, int frameExtent, int controlExtent) {
    int offset = value;
    if (frameExtent <= controlExtent) {
        offset = 0;
    } else if (value >= frameExtent - controlExtent) {
        // Frame 1000 wide in a control 800 wide: a value of 250 becomes 199, while 150 is kept.
        offset = frameExtent - controlExtent - 1;
    }
    // Negative values, and the case where frameExtent - controlExtent - 1 is below 0, end at 0.
    return offset < 0 ? 0 : offset;
}

// Where the frame starts on one axis when it is not stretched: a frame smaller than the
// control is centred on it, with the background around.
int CentringMargin(int frameExtent, int controlExtent) {
    // Frame 600 in a control 800: the frame starts at 100, with 100 pixels of background on each
    // side.
    return frameExtent < controlExtent ? (controlExtent - frameExtent) / 2 : 0;
}

// Rounded to the nearest integer, halves to even, and held within int.
int RoundToInt(long double value) {
    constexpr long double lowest = std::numeric_limits<int>::min();
    constexpr long double highest = std::numeric_limits<int>::max();
    // Clamping before the cast keeps a value beyond int's range from being converted to int, where
    // the conversion is undefined.
    return static_cast<int>(std::clamp(std::nearbyintl(value), lowest, highest));
}

} // namespace

ViewDisplay::ViewDisplay(ViewerHost& host) : host_(host) {}

int ViewDisplay::FrameWidth() const {
    return frame_ ? frame_->Width() : 0;
}

int ViewDisplay::FrameHeight() const {
    return frame_ ? frame_->Height() : 0;
}

int ViewDisplay::MarginX() const {
    return CentringMargin(FrameWidth(), host_.ClientWidth());
}

int ViewDisplay::MarginY() const {
    return CentringMargin(FrameHeight(), host_.ClientHeight());
}

void ViewDisplay::SetFrame(const FrameBitmap* frame) {
    frame_ = frame;
    if (!frame_) {
        host_.SetScrollRange(ScrollAxis::Horizontal, 0);
        host_.SetScrollRange(ScrollAxis::Vertical, 0);
        host_.Invalidate();
        return;
    }
    // The ranges stay at 0 as SetStretch left them, and the bars are not touched.
    if (stretch_) {
        return;
    }
    host_.SetScrollRange(ScrollAxis::Horizontal, FrameWidth());
    host_.SetScrollRange(ScrollAxis::Vertical, FrameHeight());
    ShowScrollBars(autoScroll_);
    // A new frame keeps the pan: the visible bars are put back at the stored offsets.
    if (autoScroll_) {
        host_.SetScrollPosition(ScrollAxis::Horizontal, scrollX_);
        host_.SetScrollPosition(ScrollAxis::Vertical, scrollY_);
    }
}

void ViewDisplay::SetStretch(bool on) {
    // Taken before stretch_ is assigned, so the view is invalidated only when the mode really
    // switches.
    const bool changed = on != stretch_;
    stretch_ = on;
    if (on) {
        host_.SetScrollRange(ScrollAxis::Horizontal, 0);
        host_.SetScrollRange(ScrollAxis::Vertical, 0);
    } else {
        host_.SetScrollRange(ScrollAxis::Horizontal, FrameWidth());
        host_.SetScrollRange(ScrollAxis::Vertical, FrameHeight());
        ShowScrollBars(autoScroll_);
    }
    if (changed && frame_) {
        host_.Invalidate();
    }
}

void ViewDisplay::SetAutoScroll(bool on) {
    autoScroll_ = on;
    // While stretched, the bars are left as they are; SetStretch(false) applies autoScroll_ when
    // unstretching.
    if (!stretch_) {
        ShowScrollBars(on);
    }
}

void ViewDisplay::SetScrollX(int value) {
    // Clamped against the current client size only; a later resize does not clamp the offset
    // again.
    scrollX_ = ClampOffset(value, FrameWidth(), host_.ClientWidth());
    ShowOffset(ScrollAxis::Horizontal, scrollX_);
}

void ViewDisplay::SetScrollY(int value) {
    scrollY_ = ClampOffset(value, FrameHeight(), host_.ClientHeight());
    ShowOffset(ScrollAxis::Vertical, scrollY_);
}

void ViewDisplay::ShowOffset(ScrollAxis axis, int offset) {
    if (stretch_) {
        return;
    }
    // With the bar visible only its position is set; RefreshOffsets reads it back before the next
    // draw.
    if (host_.ScrollBarVisible(axis)) {
        host_.SetScrollPosition(axis, offset);
    } else {
        CopyWholeFrame();
    }
}

void ViewDisplay::Paint() {
    if (!frame_) {
        return;
    }
    if (stretch_) {
        StretchArea(0, 0, FrameWidth(), FrameHeight());
        return;
    }
    // Read the bars first so the copy uses the positions the user sees.
    RefreshOffsets();
    CopyWholeFrame();
}

void ViewDisplay::RepaintRect(int x, int y, int width, int height) {
    if (!frame_) {
        return;
    }
    if (stretch_) {
        StretchArea(x, y, x + width, y + height);
        return;
    }
    RefreshOffsets();
    // Frame x 10 with margin 0 and scrollX 5 lands at control x 5. A failure is reported only when
    // OnStatus is set.
    if (!host_.CopyToView(*frame_, x, y, width, height, x + MarginX() - scrollX_,
                          y + MarginY() - scrollY_) &&
        OnStatus) {
        OnStatus("Bitblt Fail!");
    }
}

// Unstretched, nothing is done here: margins are recomputed from the client size at the next draw.
void ViewDisplay::Resized() {
    if (stretch_) {
        host_.Invalidate();
    }
}

void ViewDisplay::ViewToFrame(int viewX, int viewY, int& frameX, int& frameY) {
    if (stretch_) {
        // The ratios are derived exactly as StretchArea derives them, so the mapping matches the
        // picture drawn.
        frameX = ControlToFrame(viewX, ComputeStretchRatio(host_.ClientWidth(), FrameWidth()));
        frameY = ControlToFrame(viewY, ComputeStretchRatio(host_.ClientHeight(), FrameHeight()));
        return;
    }
    RefreshOffsets();
    // The sum is formed in long double, where int inputs cannot overflow, then held within int by
    // RoundToInt.
    frameX = RoundToInt(static_cast<long double>(viewX) - MarginX() + scrollX_);
    frameY = RoundToInt(static_cast<long double>(viewY) - MarginY() + scrollY_);
}

// A hidden bar leaves its offset as SetScrollX or SetScrollY last set it.
void ViewDisplay::RefreshOffsets() {
    if (host_.ScrollBarVisible(ScrollAxis::Horizontal)) {
        scrollX_ = host_.ScrollPosition(ScrollAxis::Horizontal);
    }
    if (host_.ScrollBarVisible(ScrollAxis::Vertical)) {
        scrollY_ = host_.ScrollPosition(ScrollAxis::Vertical);
    }
}

void ViewDisplay::ShowScrollBars(bool visible) {
    host_.SetScrollBarVisible(ScrollAxis::Horizontal, visible);
    host_.SetScrollBarVisible(ScrollAxis::Vertical, visible);
}

void ViewDisplay::CopyWholeFrame() {
    if (frame_) {
        // The copy's result is not checked here, unlike in RepaintRect.
        host_.CopyToView(*frame_, 0, 0, FrameWidth(), FrameHeight(), MarginX() - scrollX_,
                         MarginY() - scrollY_);
    }
}

void ViewDisplay::StretchArea(int left, int top, int right, int bottom) {
    const StretchMapping mapping = MapStretchRect(
        left, top, right, bottom, ComputeStretchRatio(host_.ClientWidth(), FrameWidth()),
        ComputeStretchRatio(host_.ClientHeight(), FrameHeight()));
    // Empty when either ratio is undrawable (no client or frame extent) or the rectangle itself is
    // empty.
    if (mapping.source.Empty() || mapping.destination.Empty()) {
        return;
    }
    const ViewRect& src = mapping.source;
    const ViewRect& dst = mapping.destination;
    host_.StretchToView(*frame_, src.x, src.y, src.width, src.height, dst.x, dst.y, dst.width,
                        dst.height);
}

} // namespace corvex::viewer
