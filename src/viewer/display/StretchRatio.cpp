#include "viewer/display/StretchRatio.h"

#include <algorithm>
#include <numeric>

namespace corvex::viewer {

namespace {

constexpr int MaxControlExtent = 32767;
constexpr int MaxFrameExtent = 65535;

struct AxisMapping {
    int source = 0;
    int sourceExtent = 0;
    int destination = 0;
    int destinationExtent = 0;
};

// One axis of the mapping: widen [low, high) to the grid of d, scale it by n/d, then
// compute the source back from the scaled span.
AxisMapping MapAxis(int low, int high, StretchRatio ratio) {
    const std::int64_t d = ratio.d;
    const std::int64_t n = ratio.n;
    const std::int64_t alignedLow = (low / d) * d;
    const std::int64_t alignedHigh = ((d + high - 1) / d) * d;
    // In full-width integers: 16-bit results would wrap for frames wider or taller than
    // 32767 pixels and point outside the frame.
    const std::int64_t dst = (n * alignedLow) / d;
    const std::int64_t dstExtent = (n * alignedHigh) / d - dst;
    const std::int64_t src = (dst * d) / n;
    const std::int64_t srcExtent = (dstExtent * d) / n;
    return {static_cast<int>(src), static_cast<int>(srcExtent), static_cast<int>(dst),
            static_cast<int>(dstExtent)};
}

} // namespace

StretchRatio ComputeStretchRatio(int controlExtent, int frameExtent) {
    if (controlExtent <= 0 || frameExtent <= 0) {
        return {1, 0};
    }
    const int c = std::min(controlExtent, MaxControlExtent);
    const int f = std::min(frameExtent, MaxFrameExtent);
    const int g = std::gcd(c, f);
    return {static_cast<std::uint16_t>(f / g), static_cast<std::uint16_t>(c / g)};
}

int ControlToFrame(int position, StretchRatio ratio) {
    if (!ratio.Drawable()) {
        return 0;
    }
    // floor((position + 1/2) * d / n), in integers.
    const std::int64_t numerator = (2 * static_cast<std::int64_t>(position) + 1) * ratio.d;
    const std::int64_t denominator = 2 * static_cast<std::int64_t>(ratio.n);
    const std::int64_t quotient = numerator / denominator;
    return static_cast<int>(numerator % denominator < 0 ? quotient - 1 : quotient);
}

StretchMapping MapStretchRect(int left, int top, int right, int bottom, StretchRatio horizontal,
                              StretchRatio vertical) {
    if (!horizontal.Drawable() || !vertical.Drawable()) {
        return {};
    }
    const AxisMapping h = MapAxis(left, right, horizontal);
    const AxisMapping v = MapAxis(top, bottom, vertical);
    return {{h.source, v.source, h.sourceExtent, v.sourceExtent},
            {h.destination, v.destination, h.destinationExtent, v.destinationExtent}};
}

} // namespace corvex::viewer
