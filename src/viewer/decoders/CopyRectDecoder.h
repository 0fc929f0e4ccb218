#pragma once

#include "viewer/decoders/RectDecoder.h"

namespace corvex::viewer {

// CopyRect (encoding 1): the source position (two big-endian 16-bit values); the area is
// copied within the frame bitmap as if through a temporary copy. Reports
// "CopyRect Codec:x,y" for every rectangle.
class CopyRectDecoder final : public RectDecoder {
public:
    void Begin(const RectHeader& rect) override { rect_ = rect; }
    DecodeStep Decode(DecodeContext& ctx) override;

private:
    RectHeader rect_;
};

} // namespace corvex::viewer
