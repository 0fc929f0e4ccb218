#pragma once

#include "viewer/ViewerHost.h"

#include <string>

namespace corvex::viewer::fuzz {

// A headless host that stops the process when the control asks it to show pixels from
// outside the frame buffer: a real host would read them from memory that is not there.
class CheckingHost final : public ViewerHost {
public:
    int ClientWidth() const override { return 40; }
    int ClientHeight() const override { return 24; }

    void SetScrollRange(ScrollAxis, int) override {}
    int ScrollPosition(ScrollAxis axis) const override { return Bar(axis).position; }
    void SetScrollPosition(ScrollAxis axis, int position) override {
        Bar(axis).position = position;
    }
    bool ScrollBarVisible(ScrollAxis axis) const override { return Bar(axis).visible; }
    void SetScrollBarVisible(ScrollAxis axis, bool visible) override {
        Bar(axis).visible = visible;
    }

    bool CopyToView(const FrameBitmap& frame, int srcX, int srcY, int w, int h, int dstX,
                    int dstY) override;
    // The source may reach past the frame's right and bottom edges by part of one stretch
    // grid step; it must start inside the frame.
    void StretchToView(const FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH, int dstX,
                       int dstY, int dstW, int dstH) override;
    void Invalidate() override {}

    std::string ClipboardText() const override { return clipboard_; }
    void SetClipboardText(const std::string& latin1) override { clipboard_ = latin1; }
    bool KeyDown(int) const override { return false; }
    bool KeyToggled(int) const override { return false; }
    void Beep() override {}
    // A shape's pixels must cover it and its hot spot lie inside it.
    void SetCursorShape(const CursorShape& shape) override;
    void ResetCursorShape() override {}

private:
    struct ScrollBar {
        int position = 0;
        bool visible = false;
    };
    ScrollBar& Bar(ScrollAxis axis) { return axis == ScrollAxis::Horizontal ? h_ : v_; }
    const ScrollBar& Bar(ScrollAxis axis) const { return axis == ScrollAxis::Horizontal ? h_ : v_; }

    ScrollBar h_;
    ScrollBar v_;
    std::string clipboard_;
};

} // namespace corvex::viewer::fuzz
