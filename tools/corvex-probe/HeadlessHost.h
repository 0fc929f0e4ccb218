/*
 * Implements ViewerHost for the probe, which runs without a window. The client area is 0 x 0,
 * drawing calls succeed without drawing, and no key reads as down or toggled. The only state kept
 * is one scroll bar record per axis and the clipboard text.
 */
#pragma once

#include "viewer/ViewerHost.h"

#include <string>

namespace corvex::probe {

// A host without a window: nothing is drawn, scroll bars are plain values and the clipboard
// lives in memory.
class HeadlessHost final : public viewer::ViewerHost {
public:
    int ClientWidth() const override { return 0; }
    int ClientHeight() const override { return 0; }

    void SetScrollRange(viewer::ScrollAxis axis, int range) override { Bar(axis).range = range; }
    int ScrollPosition(viewer::ScrollAxis axis) const override { return Bar(axis).position; }
    void SetScrollPosition(viewer::ScrollAxis axis, int position) override {
        Bar(axis).position = position;
    }
    bool ScrollBarVisible(viewer::ScrollAxis axis) const override { return Bar(axis).visible; }
    void SetScrollBarVisible(viewer::ScrollAxis axis, bool visible) override {
        Bar(axis).visible = visible;
    }

    // Reports success, so the viewer treats the copy as done even though nothing is shown.
    bool CopyToView(const viewer::FrameBitmap&, int, int, int, int, int, int) override {
        return true;
    }
    void StretchToView(const viewer::FrameBitmap&, int, int, int, int, int, int, int,
                       int) override {}
    void Invalidate() override {}

    std::string ClipboardText() const override { return clipboard_; }
    // The text is stored as given and returned unchanged by ClipboardText.
    void SetClipboardText(const std::string& latin1) override { clipboard_ = latin1; }

    bool KeyDown(int) const override { return false; }
    bool KeyToggled(int) const override { return false; }
    void Beep() override {}
    void SetCursorShape(const viewer::CursorShape&) override {}
    void ResetCursorShape() override {}

private:
    // Scroll values are only stored; nothing clamps the position to the range.
    struct ScrollBar {
        int range = 0;
        int position = 0;
        bool visible = false;
    };
    // Any axis other than Horizontal selects the vertical bar.
    ScrollBar& Bar(viewer::ScrollAxis axis) {
        return axis == viewer::ScrollAxis::Horizontal ? horizontal_ : vertical_;
    }
    const ScrollBar& Bar(viewer::ScrollAxis axis) const {
        return axis == viewer::ScrollAxis::Horizontal ? horizontal_ : vertical_;
    }

    ScrollBar horizontal_;
    ScrollBar vertical_;
    std::string clipboard_;
};

} // namespace corvex::probe
