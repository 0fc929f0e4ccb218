/*
 * Stands in for a viewer window with no screen: only the client size is stored, and every drawing,
 * scrolling, clipboard, cursor and sound call does nothing. The key queries report no key as down
 * or toggled.
 */
#pragma once

#include "viewer/ViewerHost.h"

namespace corvex::bench {

// A window that shows nothing: copies to the view cost nothing, as a toolkit that only
// schedules a repaint of the area.
class HeadlessHost final : public viewer::ViewerHost {
public:
    // The only state. The viewer reads it back through ClientWidth and ClientHeight, which are
    // both 0 until this is called.
    void SetClientSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void SetScrollRange(viewer::ScrollAxis, int) override {}
    int ScrollPosition(viewer::ScrollAxis) const override { return 0; }
    void SetScrollPosition(viewer::ScrollAxis, int) override {}
    bool ScrollBarVisible(viewer::ScrollAxis) const override { return false; }
    void SetScrollBarVisible(viewer::ScrollAxis, bool) override {}
    // Reports every copy as done, so the viewer goes on as if the pixels had been drawn.
    bool CopyToView(const viewer::FrameBitmap&, int, int, int, int, int, int) override {
        return true;
    }
    void StretchToView(const viewer::FrameBitmap&, int, int, int, int, int, int, int,
                       int) override {}
    void Invalidate() override {}
    std::string ClipboardText() const override { return {}; }
    void SetClipboardText(const std::string&) override {}
    bool KeyDown(int) const override { return false; }
    bool KeyToggled(int) const override { return false; }
    void Beep() override {}
    void SetCursorShape(const viewer::CursorShape&) override {}
    void ResetCursorShape() override {}

private:
    int width_ = 0;
    int height_ = 0;
};

} // namespace corvex::bench
