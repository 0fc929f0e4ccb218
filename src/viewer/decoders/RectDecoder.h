#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvex::viewer {

class FrameBitmap;
class ReceiveBuffer;
class PixelConverter;

// The rectangle being decoded, from its header; unsigned 16-bit on the wire.
struct RectHeader {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::uint32_t encoding = 0;
};

// What a decoder works on. The converter is that of the pixel format the update was sent in.
struct DecodeContext {
    ReceiveBuffer& in;
    FrameBitmap& frame;
    const PixelConverter& pixels;
    // Status lines (CopyRect reports its source).
    const std::function<void(const std::string&)>& status;
    // Set with NeedMoreData: the buffered byte count the waiting step needs.
    std::uint64_t awaited = 0;
    // Set with Broken: why the stream cannot go on.
    std::string fault = {};
};

// Result of one decoding step.
enum DecodeStep : int {
    NeedMoreData = -1, // nothing of the step was consumed; call again when data arrives
    Progress = 0,      // a step is done, call again at once
    RectDone = 1,      // the rectangle is complete
    Broken = 2,        // the data is corrupt: the stream cannot go on and the session ends
};

// A fault that ends the stream: kept in `kept` for the steps that follow, and reported.
inline DecodeStep Fault(DecodeContext& ctx, const char* fault, const char*& kept) {
    kept = fault;
    ctx.fault = fault;
    return Broken;
}

// One decoder per encoding. Begin is called at every rectangle header of its encoding,
// then Decode (one step) or DecodeBuffered (every step the buffer allows) until it returns
// RectDone. Decoders read only through the receive buffer, all-or-nothing per step, and
// never touch anything outside the frame bitmap.
class RectDecoder {
public:
    virtual ~RectDecoder() = default;
    virtual void Begin(const RectHeader& rect) = 0;
    virtual DecodeStep Decode(DecodeContext& ctx) = 0;
    // Steps until one waits for data, the rectangle is complete or the data is found corrupt:
    // never Progress.
    virtual DecodeStep DecodeBuffered(DecodeContext& ctx) {
        DecodeStep step = Decode(ctx);
        while (step == Progress) {
            step = Decode(ctx);
        }
        return step;
    }
};

} // namespace corvex::viewer
