#pragma once

#include "viewer/decoders/RectDecoder.h"

#include <cstdint>

namespace corvex::viewer {

// Raw (encoding 0): width x height pixel values, rows from the top. The whole payload is
// converted in one go once it is buffered; until then nothing is taken.
class RawDecoder final : public RectDecoder {
public:
    void Begin(const RectHeader& rect) override { rect_ = rect; }
    DecodeStep Decode(DecodeContext& ctx) override;

    // Payload bytes of a w x h rectangle at the given bits per pixel: bits-per-pixel / 8
    // x w x h, rounded to the nearest byte, halves to even.
    static std::uint64_t RawDataSize(int bitsPerPixel, int w, int h);

private:
    RectHeader rect_;
};

} // namespace corvex::viewer
