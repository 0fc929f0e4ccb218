#pragma once

#include <cstdint>

namespace corvex::viewer {

// How one axis of the frame is scaled onto the control: d frame pixels become n control
// pixels. A ratio with n == 0 shows nothing (the control or the frame has no extent).
struct StretchRatio {
    std::uint16_t d = 1;
    std::uint16_t n = 1;

    bool Drawable() const { return d != 0 && n != 0; }
    bool operator==(const StretchRatio&) const = default;
};

// The ratio for a control extent over a frame extent: exactly C:F in lowest terms, so that
// the whole frame fills the control on that axis, neither cut nor leaving a strip beside
// it. The control extent is capped at 32767 (the frame's at 65535) to stay in 16 bits.
StretchRatio ComputeStretchRatio(int controlExtent, int frameExtent);

// The frame position shown at a control position on one axis: the frame pixel under the
// middle of that control pixel, with the ratio the whole frame is drawn at. Positions left
// of or above the control map below 0. An undrawable ratio maps everything to 0.
int ControlToFrame(int position, StretchRatio ratio);

struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ViewRect&) const = default;
};

// A frame rectangle stretched onto the control: the source area of the frame, widened to
// the ratio grid, and the control area it is drawn onto. The source may reach past the
// frame's right and bottom edges by less than one grid step, and the destination past the
// control's.
struct StretchMapping {
    ViewRect source;
    ViewRect destination;
    bool operator==(const StretchMapping&) const = default;
};

// Maps [left, right) x [top, bottom) of the frame. Both areas are empty when either ratio
// is not drawable.
StretchMapping MapStretchRect(int left, int top, int right, int bottom, StretchRatio horizontal,
                              StretchRatio vertical);

} // namespace corvex::viewer
