#pragma once

#include "viewer/decoders/RectDecoder.h"

#include <cstdint>

namespace corvex::viewer {

// Raw (encoding 0): width x height pixel values, rows from the top. Whole rows are converted
// as they arrive, so the receive buffer never has to hold more than one row of any
// rectangle.
class RawDecoder final : public RectDecoder {
public:
    void Begin(const RectHeader& rect) override {
        rect_ = rect;
        rowBytes_ = 0;
        rowsDone_ = 0;
    }
    DecodeStep Decode(DecodeContext& ctx) override;

    // Payload bytes of a w x h rectangle at the given bits per pixel: bits-per-pixel / 8
    // x w x h, rounded to the nearest byte, halves to even.
    static std::uint64_t RawDataSize(int bitsPerPixel, int w, int h);

private:
    RectHeader rect_;
    std::uint64_t rowBytes_ = 0; // 0 until the first step
    int rowsDone_ = 0;
};

} // namespace corvex::viewer
