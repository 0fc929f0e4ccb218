#pragma once

#include <string>

namespace corvex::viewer {

class FrameBitmap;
struct CursorShape;

enum class ScrollAxis { Horizontal, Vertical };

// What the viewer control needs of the window that shows it. The Qt program implements it
// with a scroll-area widget; tests and headless tools with a recording fake.
class ViewerHost {
public:
    virtual ~ViewerHost() = default;

    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;

    // The two scroll-bar models: range (scrollable extent in pixels), position, visibility.
    virtual void SetScrollRange(ScrollAxis axis, int range) = 0;
    virtual int ScrollPosition(ScrollAxis axis) const = 0;
    virtual void SetScrollPosition(ScrollAxis axis, int position) = 0;
    virtual bool ScrollBarVisible(ScrollAxis axis) const = 0;
    virtual void SetScrollBarVisible(ScrollAxis axis, bool visible) = 0;

    // Show the w x h area of the frame at (srcX, srcY) on the view at (dstX, dstY), unscaled.
    // Returns false when the copy failed.
    virtual bool CopyToView(const FrameBitmap& frame, int srcX, int srcY, int w, int h, int dstX,
                            int dstY) = 0;
    // Show the source area scaled onto the destination area (nearest neighbour: dropped
    // lines are dropped, not blended).
    virtual void StretchToView(const FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH,
                               int dstX, int dstY, int dstW, int dstH) = 0;
    // Ask for a full repaint later.
    virtual void Invalidate() = 0;

    // Clipboard text in UTF-8 (the control converts for servers that take Latin-1 alone).
    virtual std::string ClipboardText() const = 0;
    virtual void SetClipboardText(const std::string& utf8) = 0;

    // Key state by virtual-key code: held down, and toggled (Caps Lock on).
    virtual bool KeyDown(int virtualKey) const = 0;
    virtual bool KeyToggled(int virtualKey) const = 0;

    virtual void Beep() = 0;

    // Show this shape as the pointer over the view (an empty shape: no pointer at all).
    virtual void SetCursorShape(const CursorShape& shape) = 0;
    // Back to the host's own pointer.
    virtual void ResetCursorShape() = 0;
};

} // namespace corvex::viewer
