#pragma once

#include "viewer/decoders/InflateStream.h"
#include "viewer/decoders/InflateWindow.h"
#include "viewer/decoders/JpegImage.h"
#include "viewer/decoders/RectDecoder.h"
#include "viewer/decoders/TightRows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

// Tight (encoding 7): a control byte whose low four bits reset any of four zlib streams that
// run through the session's Tight rectangles, and whose high four bits choose the method:
// - fill: one Tight pixel for the whole rectangle;
// - JPEG: a compact length, then a JFIF image of exactly the rectangle's size;
// - basic compression (up to MaxTightWidth pixels wide), on one of the four streams: a filter
//   (copy, palette with its colours, or gradient), then the filtered rows, as they are when
//   they take fewer than 12 bytes, else deflated behind a compact length.
// A compact length takes one to three bytes, seven bits in each but the third. Every length
// is bounded by what the rectangle can need. Deflated rows are inflated as they arrive into a
// window of a fixed size and decoded a row at a time, like ZRLE's tiles; a JPEG image is
// decoded once it is all in the receive buffer.
class TightDecoder final : public RectDecoder {
public:
    TightDecoder();

    void Begin(const RectHeader& rect) override;
    DecodeStep Decode(DecodeContext& ctx) override;
    // A new session: the four zlib streams start afresh.
    void ResetStreams();

private:
    enum class State : std::uint8_t {
        Control,
        FillPixel,
        JpegLength,
        JpegData,
        FilterId,
        Palette,
        PlainRows,
        DataLength,
        Rows,
        Broken,
    };

    DecodeStep ReadControl(DecodeContext& ctx);
    DecodeStep ReadFill(DecodeContext& ctx);
    DecodeStep ReadJpegLength(DecodeContext& ctx);
    DecodeStep DrawJpeg(DecodeContext& ctx);
    DecodeStep ReadFilterId(DecodeContext& ctx);
    DecodeStep ReadPalette(DecodeContext& ctx);
    DecodeStep StartRows(TightFilter filter, DecodeContext& ctx);
    DecodeStep ReadPlainRows(DecodeContext& ctx);
    DecodeStep ReadDataLength(DecodeContext& ctx);
    DecodeStep InflatedRows(DecodeContext& ctx);
    // Decodes `count` filtered rows from `data` into the frame; false on a bad palette index.
    bool DrawRows(const std::uint8_t* data, int count, DecodeContext& ctx);
    // A compact length of at most `limit`, into `length`.
    DecodeStep ReadCompactLength(DecodeContext& ctx, std::size_t limit, std::size_t& length);
    DecodeStep Done();
    DecodeStep Break(DecodeContext& ctx, const char* fault);

    RectHeader rect_;
    State state_ = State::Control;
    int stream_ = 0;
    std::size_t jpegLength_ = 0;
    int rowsDone_ = 0;
    TightRows rows_;
    std::vector<std::uint32_t> rowPixels_;
    std::array<InflateStream, 4> zlib_;
    InflateWindow window_;
    JpegImage jpeg_;
    const char* fault_ = nullptr;
};

} // namespace corvex::viewer
