#include "shell/viewer/ScrollBarNeed.h"

namespace corvex::shell {

ScrollBarNeed NeededScrollBars(int frameWidth, int frameHeight, int areaWidth, int areaHeight,
                               int verticalBarWidth, int horizontalBarHeight) {
    const bool wider = frameWidth > areaWidth;
    const bool taller = frameHeight > areaHeight;
    // Deciding the horizontal bar first and the vertical one with it settles both: a
    // horizontal bar that only the vertical one brings in finds the vertical one needed.
    const bool horizontal = wider || (taller && frameWidth > areaWidth - verticalBarWidth);
    const bool vertical = taller || (horizontal && frameHeight > areaHeight - horizontalBarHeight);
    return {horizontal, vertical};
}

} // namespace corvex::shell
