#pragma once

#include "viewer/decoders/RectDecoder.h"

#include <cstdint>

namespace corvex::viewer {

// RRE (encoding 2) and CoRRE (encoding 4): a background colour and a list of solid
// sub-rectangles, whose positions and sizes are 16-bit (RRE) or 8-bit (CoRRE). The first
// step fills the background; the next ones fill the sub-rectangles as they arrive, every
// whole one that is buffered, so the receive buffer never has to hold the whole list.
class RreDecoder final : public RectDecoder {
public:
    enum class Layout { RRE, CoRRE };

    explicit RreDecoder(Layout layout) : layout_(layout) {}

    void Begin(const RectHeader& rect) override;
    DecodeStep Decode(DecodeContext& ctx) override;

    // RreState values.
    static constexpr std::uint8_t AwaitingHeader = 0;
    static constexpr std::uint8_t AwaitingSubrects = 1;

    std::uint8_t RreState() const { return rreState_; }
    // number-of-subrectangles of the current rectangle (unsigned on the wire).
    std::uint32_t RreSubrectCount() const { return rreSubrectCount_; }

private:
    DecodeStep DecodeHeader(DecodeContext& ctx);
    DecodeStep DecodeSubrects(DecodeContext& ctx);

    Layout layout_;
    RectHeader rect_;
    std::uint8_t rreState_ = AwaitingHeader;
    std::uint32_t rreSubrectCount_ = 0;
    std::uint32_t subrectsLeft_ = 0;
};

} // namespace corvex::viewer
