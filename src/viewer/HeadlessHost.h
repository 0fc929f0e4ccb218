#pragma once

#include "viewer/ViewerHost.h"

#include <string>

namespace corvex::viewer {

// A host without a window: nothing is drawn, no key is held and the bell is silent. Its
// client size, scroll bars and clipboard are plain values that the control and its owner
// both read and set. Hosts that watch or check the drawing derive from it.
class HeadlessHost : public ViewerHost {
public:
    struct ScrollBar {
        int range = 0;
        int position = 0;
        bool visible = false;
    };

    int clientWidth = 0;
    int clientHeight = 0;
    ScrollBar horizontal;
    ScrollBar vertical;
    std::string clipboard;

    ScrollBar& Bar(ScrollAxis axis) {
        return axis == ScrollAxis::Horizontal ? horizontal : vertical;
    }
    const ScrollBar& Bar(ScrollAxis axis) const {
        return axis == ScrollAxis::Horizontal ? horizontal : vertical;
    }

    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }

    void SetScrollRange(ScrollAxis axis, int range) override { Bar(axis).range = range; }
    int ScrollPosition(ScrollAxis axis) const override { return Bar(axis).position; }
    void SetScrollPosition(ScrollAxis axis, int position) override {
        Bar(axis).position = position;
    }
    bool ScrollBarVisible(ScrollAxis axis) const override { return Bar(axis).visible; }
    void SetScrollBarVisible(ScrollAxis axis, bool visible) override {
        Bar(axis).visible = visible;
    }

    bool CopyToView(const FrameBitmap&, int, int, int, int, int, int) override { return true; }
    void StretchToView(const FrameBitmap&, int, int, int, int, int, int, int, int) override {}
    void Invalidate() override {}

    std::string ClipboardText() const override { return clipboard; }
    void SetClipboardText(const std::string& utf8) override { clipboard = utf8; }

    bool KeyDown(int) const override { return false; }
    bool KeyToggled(int) const override { return false; }
    void Beep() override {}
    void SetCursorShape(const CursorShape&) override {}
    void ResetCursorShape() override {}
};

} // namespace corvex::viewer
