#pragma once

#include "viewer/FrameBitmap.h"

#include <cstdint>

namespace corvex::viewer {

// Solid fills placed relative to the corner of an area (an RRE rectangle, a Hextile tile)
// and clipped to the frame. Fills that lie inside the area need no clipping: all but hostile
// ones, and those of areas reaching outside the frame.
class CornerFills {
public:
    // How a position relative to the corner becomes a frame position: RRE adds in unsigned
    // 16-bit arithmetic, like the header fields it adds to; tiles add plainly.
    enum class Offsets { Plain, Wrap16 };

    CornerFills(FrameBitmap& frame, int x, int y, int w, int h, Offsets offsets = Offsets::Plain)
        : frame_(frame), area_(frame.AreaAt(x, y, w, h)), x_(x), y_(y), w_(w), h_(h),
          offsets_(offsets) {}

    // The whole area.
    [[gnu::always_inline]] void FillAll(std::uint32_t stored) const { Fill(0, 0, w_, h_, stored); }

    [[gnu::always_inline]] void Fill(int x, int y, int w, int h, std::uint32_t stored) const {
        if (area_.Holds(x, y, w, h)) {
            area_.Fill(x, y, w, h, stored);
        } else {
            FillClipped(x, y, w, h, stored);
        }
    }

private:
    void FillClipped(int x, int y, int w, int h, std::uint32_t stored) const {
        int left = x_ + x;
        int top = y_ + y;
        if (offsets_ == Offsets::Wrap16) {
            left = static_cast<std::uint16_t>(left);
            top = static_cast<std::uint16_t>(top);
        }
        frame_.FillStored(left, top, left + w, top + h, stored);
    }

    FrameBitmap& frame_;
    const FrameBitmap::Area area_;
    const int x_;
    const int y_;
    const int w_;
    const int h_;
    const Offsets offsets_;
};

} // namespace corvex::viewer
