#pragma once

#include "viewer/decoders/InflateStream.h"
#include "viewer/decoders/InflateWindow.h"
#include "viewer/decoders/RectDecoder.h"

#include <cstddef>
#include <cstdint>

namespace corvex::viewer {

// ZRLE (encoding 16): a length, then that many bytes of one zlib stream that runs through
// every ZRLE rectangle of the session; inflated, they are the rectangle's 64 x 64 tiles, row
// by row. The compressed bytes are inflated as they arrive into a window of a fixed size, and
// every tile whose bytes are all in the window is decoded at once, so nothing grows with the
// rectangle's length. Steps: the length; then each step inflates what the receive buffer
// holds as far as the window has room, or decodes one tile. Data that is not a zlib stream,
// a corrupt tile, and data that inflates to more or less than the tiles break the stream.
class ZrleDecoder final : public RectDecoder {
public:
    ZrleDecoder();

    void Begin(const RectHeader& rect) override;
    DecodeStep Decode(DecodeContext& ctx) override;
    // A new session: the next rectangle starts a new zlib stream.
    void ResetStream();

    // Compressed bytes of the rectangle not yet taken from the receive buffer.
    std::uint64_t CompressedLeft() const { return window_.CompressedLeft(); }
    // Inflated bytes waiting to be decoded.
    std::size_t Inflated() const { return window_.Inflated(); }

private:
    enum class State : std::uint8_t { AwaitingLength, Tiles, Broken };

    DecodeStep ReadLength(DecodeContext& ctx);
    DecodeStep DecodeTile(DecodeContext& ctx);
    DecodeStep InflateMore(DecodeContext& ctx, std::size_t maxTile);
    DecodeStep Break(DecodeContext& ctx, const char* fault);
    bool TilesLeft() const { return rect_.w > 0 && tileY_ < rect_.y + rect_.h; }

    RectHeader rect_;
    State state_ = State::AwaitingLength;
    int tileX_ = 0;
    int tileY_ = 0;
    InflateStream zlib_;
    InflateWindow window_;
    const char* fault_ = nullptr;
};

} // namespace corvex::viewer
