#pragma once

#include "viewer/HeadlessHost.h"

namespace corvex::viewer::fuzz {

// A headless host that stops the process when the control asks it to show pixels from
// outside the frame buffer: a real host would read them from memory that is not there.
class CheckingHost final : public HeadlessHost {
public:
    CheckingHost() {
        clientWidth = 40;
        clientHeight = 24;
    }

    bool CopyToView(const FrameBitmap& frame, int srcX, int srcY, int w, int h, int dstX,
                    int dstY) override;
    // The source may reach past the frame's right and bottom edges by part of one stretch
    // grid step; it must start inside the frame.
    void StretchToView(const FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH, int dstX,
                       int dstY, int dstW, int dstH) override;
    // A shape's pixels must cover it and its hot spot lie inside it.
    void SetCursorShape(const CursorShape& shape) override;
};

} // namespace corvex::viewer::fuzz
