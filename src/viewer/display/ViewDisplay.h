#pragma once

#include "viewer/ViewerHost.h"

#include <functional>
#include <string>

namespace corvex::viewer {

class FrameBitmap;

// How the frame buffer is shown in the control: at its natural size shifted by the scroll
// offsets (centred on an axis where it is smaller than the control), or stretched to fill
// the control, each axis on its own. It draws through the host and owns ScrollX/ScrollY,
// Stretch and AutoScroll.
class ViewDisplay {
public:
    explicit ViewDisplay(ViewerHost& host);

    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    bool Stretch() const { return stretch_; }
    bool AutoScroll() const { return autoScroll_; }

    // The frame buffer shown, or none (nullptr) before ServerInit and after a close.
    // Setting a frame sets the scroll ranges (unless stretched) and the bars' visibility;
    // releasing it sets the ranges to 0 and invalidates the view.
    void SetFrame(const FrameBitmap* frame);
    const FrameBitmap* Frame() const { return frame_; }

    // Neither setter repaints, except that switching Stretch with a frame shown invalidates
    // the view, so no picture of the other mode is left behind.
    void SetStretch(bool on);
    void SetAutoScroll(bool on);
    // Pans to a new offset, clamped to the frame: the bar's position follows when it is
    // visible, otherwise the frame is drawn at once.
    void SetScrollX(int value);
    void SetScrollY(int value);

    // The paint handler: draws the whole frame buffer in the current mode.
    void Paint();
    // The repaint after each decoded rectangle (frame coordinates). Unstretched copies that
    // fail report "Bitblt Fail!" through the status callback.
    void RepaintRect(int x, int y, int width, int height);
    // The control was resized.
    void Resized();

    // Control coordinates to frame coordinates, with the scroll offsets or, stretched, the
    // ratio the frame is drawn at, so that a position maps to the frame pixel shown there.
    // The result is not clipped to the frame.
    void ViewToFrame(int viewX, int viewY, int& frameX, int& frameY);

    std::function<void(const std::string&)> OnStatus;

private:
    int FrameWidth() const;
    int FrameHeight() const;
    // The unstretched frame's distance from the control's left and top edges: 0 unless the
    // frame is smaller than the control on that axis.
    int MarginX() const;
    int MarginY() const;
    // The offsets follow the scroll bars that are visible.
    void RefreshOffsets();
    void ShowScrollBars(bool visible);
    void CopyWholeFrame();
    void StretchArea(int left, int top, int right, int bottom);
    // After an offset changed: move the axis's bar, or draw the frame at once.
    void ShowOffset(ScrollAxis axis, int offset);

    ViewerHost& host_;
    const FrameBitmap* frame_ = nullptr;
    int scrollX_ = 0;
    int scrollY_ = 0;
    bool stretch_ = false;
    bool autoScroll_ = false;
};

} // namespace corvex::viewer
