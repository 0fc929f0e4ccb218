#pragma once

#include "streams/ReaderReplay.h"
#include "streams/RecordedStream.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/DecoderSet.h"
#include "viewer/decoders/RectDecoder.h"
#include "wire/ByteWriter.h"
#include "wire/TestPixelFormats.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {

// Colour value as the decoders produce it: red low.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Pixel value of Format32() for a colour.
constexpr std::uint32_t Value32(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

// Wire builds a stream: big-endian fields, pixels least significant byte first.
using support::Bytes;
using support::PutBytes;
using support::Wire;

// A frame, a converter and a receive buffer, driven the way the session drives a decoder.
class DecoderRig {
public:
    DecoderRig(int width, int height, const PixelFormat& format)
        : frame(width, height), pixels(format) {}

    FrameBitmap frame;
    PixelConverter pixels;
    ReceiveBuffer in;
    std::vector<std::string> statuses;

    void Feed(const std::uint8_t* data, std::size_t n) {
        std::copy_n(data, n, in.PrepareWrite(n));
        in.Commit(n);
    }
    void Feed(const std::vector<std::uint8_t>& data) { Feed(data.data(), data.size()); }

    // One decoder call; a step that cannot go on must leave the buffer as it was.
    DecodeStep Step(RectDecoder& decoder) {
        DecodeContext ctx{in, frame, pixels, status_};
        const std::size_t before = in.RecvCount();
        const DecodeStep step = decoder.Decode(ctx);
        if (step == NeedMoreData) {
            EXPECT_EQ(in.RecvCount(), before) << "a waiting step consumed bytes";
        }
        return step;
    }

    // Begins the rectangle, then feeds the stream in chunks of `chunk` bytes, calling the
    // decoder after each chunk until it finishes. Returns the bytes the decoder consumed,
    // or the stream size + 1 when it did not finish once everything was fed.
    std::size_t Run(RectDecoder& decoder, const viewer::RectHeader& rect,
                    const std::vector<std::uint8_t>& stream, std::size_t chunk) {
        decoder.Begin(rect);
        const std::size_t start = in.RecvCount();
        std::size_t fed = 0;
        // Every call either consumes a byte, finishes a tile or waits: this bounds a run.
        std::size_t budget = 4 * stream.size() + 4 * (std::size_t(rect.w) * rect.h / 256 + 4);
        for (;;) {
            const DecodeStep step = Step(decoder);
            if (step == RectDone) {
                return start + fed - in.RecvCount();
            }
            if (budget-- == 0) {
                ADD_FAILURE() << "the decoder does not finish";
                return stream.size() + 1;
            }
            if (step == NeedMoreData) {
                if (fed == stream.size()) {
                    return stream.size() + 1;
                }
                const std::size_t n = std::min(chunk, stream.size() - fed);
                Feed(stream.data() + fed, n);
                fed += n;
            }
        }
    }

private:
    std::function<void(const std::string&)> status_ = [this](const std::string& line) {
        statuses.push_back(line);
    };
};

// Chunk sizes every stream is also decoded with.
// The bitmap's pixels row by row, without the padding at the end of each row.
inline std::vector<std::uint32_t> PixelsOf(const FrameBitmap& frame) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < frame.Height(); ++y) {
        pixels.insert(pixels.end(), frame.Row(y), frame.Row(y) + frame.Width());
    }
    return pixels;
}

inline const std::vector<std::size_t>& ChunkSizes() {
    static const std::vector<std::size_t> sizes{1, 2, 3, 7, 64, 1u << 20};
    return sizes;
}

// Decodes the stream with a fresh decoder (from `make`) once per chunk size, and expects
// the same frame and the same consumed byte count every time. Returns that count.
template <typename MakeDecoder>
std::size_t ExpectSameInAnyChunks(MakeDecoder make, int frameW, int frameH,
                                  const PixelFormat& format, const viewer::RectHeader& rect,
                                  const std::vector<std::uint8_t>& stream) {
    DecoderRig whole(frameW, frameH, format);
    auto reference = make();
    const std::size_t consumed = whole.Run(reference, rect, stream, stream.size() + 1);
    const std::vector<std::uint32_t> expected = PixelsOf(whole.frame);
    for (const std::size_t chunk : ChunkSizes()) {
        DecoderRig rig(frameW, frameH, format);
        auto decoder = make();
        EXPECT_EQ(rig.Run(decoder, rect, stream, chunk), consumed) << "chunk " << chunk;
        EXPECT_EQ(PixelsOf(rig.frame), expected) << "chunk " << chunk;
    }
    return consumed;
}

// Pixels of the frame equal to `colour` inside [left, right) x [top, bottom), and no others
// equal to it outside that area.
inline ::testing::AssertionResult OnlyAreaHas(const FrameBitmap& frame, int left, int top,
                                              int right, int bottom, std::uint32_t colour) {
    for (int y = 0; y < frame.Height(); ++y) {
        for (int x = 0; x < frame.Width(); ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            if ((frame.GetPixel(x, y) == colour) != inside) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << frame.GetPixel(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Replays a recorded server stream through the control's own message reader, in 256-byte
// chunks as the control takes them and in odd-sized ones; the frame must match the recorded
// one exactly.
inline void ExpectRecordedSessionDecodes(const std::string& name, int expectedRectangles) {
    const support::Stream stream = support::LoadRecordedStream(CORVEX_STREAMS_DIR, name);
    for (const std::size_t chunk : {std::size_t{256}, std::size_t{4093}}) {
        support::ReaderReplay replay(stream);
        ASSERT_TRUE(replay.Feed(stream.bytes, chunk)) << name;
        EXPECT_TRUE(replay.AtMessageBoundary()) << name;
        EXPECT_EQ(replay.Rectangles(), static_cast<std::uint64_t>(expectedRectangles)) << name;
        EXPECT_EQ(replay.Updates(), stream.updates) << name;
        EXPECT_EQ(support::DifferingPixels(replay.Rgb(), stream.finalFrame), 0u)
            << name << ", chunks of " << chunk;
    }
}

} // namespace corvex::viewer::test
