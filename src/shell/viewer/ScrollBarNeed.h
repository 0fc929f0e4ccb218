#pragma once

namespace corvex::shell {

struct ScrollBarNeed {
    bool horizontal = false;
    bool vertical = false;
    bool operator==(const ScrollBarNeed&) const = default;
};

// Which scroll bars it takes to reach every part of a frame shown in an area: a bar is
// needed when the frame is larger than the area on its axis, or larger than the area less
// the other bar when that bar is needed.
ScrollBarNeed NeededScrollBars(int frameWidth, int frameHeight, int areaWidth, int areaHeight,
                               int verticalBarWidth, int horizontalBarHeight);

} // namespace corvex::shell
