#pragma once

#include "viewer/decoders/InflateStream.h"
#include "viewer/decoders/RectDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

// The compressed bytes of one rectangle, a known count, taken from the receive buffer as they
// arrive and inflated into a window of a fixed size, from which the decoder takes whole pieces
// (tiles, rows), so nothing grows with the rectangle's length.
class InflateWindow {
public:
    explicit InflateWindow(std::size_t size) : window_(size) {}

    // A new rectangle of `compressed` bytes; whatever was inflated before is dropped.
    void Begin(std::uint64_t compressed);
    // Grows the window to at least `size` bytes.
    void Reserve(std::size_t size);

    // What the compressed bytes are found to be when they are not a zlib stream, and when
    // they go on after its end.
    struct Faults {
        const char* notZlib;
        const char* pastTheEnd;
    };
    // Inflates what the receive buffer holds of the rectangle's bytes through `zlib`, as far as
    // the window has room, keeping room for at least `piece` more bytes: one decoding step.
    // Broken sets `fault` to one of `faults`.
    DecodeStep InflateMore(DecodeContext& ctx, InflateStream& zlib, std::size_t piece,
                           const Faults& faults, const char*& fault);

    const std::uint8_t* Data() const { return window_.data() + pos_; }
    // Inflated bytes waiting to be decoded.
    std::size_t Inflated() const { return end_ - pos_; }
    void Consume(std::size_t n);
    // Every compressed byte is taken and everything they inflate to is in the window.
    bool AllInflated() const { return allInflated_; }
    // Compressed bytes of the rectangle not yet taken from the receive buffer.
    std::uint64_t CompressedLeft() const { return compressedLeft_; }

private:
    std::vector<std::uint8_t> window_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t compressedLeft_ = 0;
    bool allInflated_ = false;
};

} // namespace corvex::viewer
