#pragma once

#include "viewer/CursorShape.h"
#include "viewer/decoders/RectDecoder.h"

#include <cstdint>
#include <optional>

namespace corvex::viewer {

// Cursor (pseudo-encoding -239): the rectangle's x and y are the hot spot, its width and height
// the shape's size. The payload is width x height pixels of the format in force, then a bit
// mask of (width + 7) / 8 bytes per row, most significant bit first, set where the shape is
// visible. It never touches the frame.
//
// A shape of up to MaxSide pixels each way is taken whole once it is buffered: at most
// 256 KiB of pixels and 8 KiB of mask, small next to the receive buffer, which therefore never
// grows for it. Larger shapes are dropped as they stream in (their length is known, so the
// stream stays in step) and leave no shape behind. A hot spot outside the shape is moved to
// its nearest edge pixel, so that the pointer stays usable.
class CursorDecoder final : public RectDecoder {
public:
    // Covers the largest pointer shapes desktops make (256 x 256).
    static constexpr int MaxSide = 256;

    void Begin(const RectHeader& rect) override {
        rect_ = rect;
        started_ = false;
        tooLarge_ = false;
        remaining_ = 0;
        shape_.reset();
    }
    DecodeStep Decode(DecodeContext& ctx) override;

    // Once the rectangle is done: the shape, or nothing when it was too large to take on.
    const std::optional<CursorShape>& Shape() const { return shape_; }

    // Payload bytes of a w x h shape with pixels of the given size.
    static std::uint64_t PayloadSize(int bytesPerPixel, int w, int h);

private:
    DecodeStep Skip(DecodeContext& ctx);
    void Convert(const DecodeContext& ctx);

    RectHeader rect_;
    bool started_ = false;
    bool tooLarge_ = false;
    std::uint64_t remaining_ = 0; // payload bytes still to come
    std::optional<CursorShape> shape_;
};

} // namespace corvex::viewer
