#pragma once

#include "TestPixelFormats.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/DecoderSet.h"
#include "viewer/decoders/RectDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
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

// Builds a wire stream: big-endian fields, pixels least significant byte first.
class Wire {
public:
    Wire& U8(std::uint32_t v) {
        bytes_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Wire& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    Wire& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
    Wire& Pixel(std::uint32_t value, int bytesPerPixel) {
        for (int i = 0; i < bytesPerPixel; ++i) {
            U8(i < 4 ? value >> (8 * i) : 0);
        }
        return *this;
    }
    Wire& Repeat(std::uint8_t byte, std::size_t n) {
        bytes_.insert(bytes_.end(), n, byte);
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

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
    std::size_t Run(RectDecoder& decoder, const RectHeader& rect,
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
                                  const PixelFormat& format, const RectHeader& rect,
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

// A server stream recorded from a real VNC server, with the frame it must produce.
struct RecordedSession {
    int width = 0;
    int height = 0;
    PixelFormat format;
    std::vector<std::uint8_t> stream; // every byte after the desktop name
    std::vector<std::uint8_t> rgb;    // the expected final frame, three bytes per pixel
};

inline std::optional<std::vector<std::uint8_t>> Unpacked(const std::filesystem::path& xz) {
    if (!std::filesystem::exists(xz)) {
        return std::nullopt;
    }
    FILE* pipe = ::popen(("xz -dc '" + xz.string() + "'").c_str(), "r");
    if (!pipe) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// The recorded session `name`, or nothing when the recordings are not on this machine.
inline std::optional<RecordedSession> LoadRecorded(const std::string& name) {
    const std::filesystem::path dir = CORVEX_STREAMS_DIR;
    auto stream = Unpacked(dir / (name + ".rfb.xz"));
    auto ppm = Unpacked(dir / (name + ".final.ppm.xz"));
    FILE* json = std::fopen((dir / (name + ".json")).c_str(), "r");
    if (!stream || !ppm || !json) {
        if (json) {
            std::fclose(json);
        }
        return std::nullopt;
    }
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), json));
    std::fclose(json);
    // The first number under `key` at or after `from`.
    const auto field = [&](const std::string& key, std::size_t from) {
        std::smatch m;
        std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(from), text.cend(), m,
                          std::regex("\"" + key + "\": *([0-9]+)"));
        return std::stoi(m[1]);
    };
    // The format the bytes are in comes first, before the server's own.
    const std::size_t format = text.find("\"pixel_format\"");
    const auto byte = [&](const char* key) {
        return static_cast<std::uint8_t>(field(key, format));
    };
    const auto word = [&](const char* key) {
        return static_cast<std::uint16_t>(field(key, format));
    };
    RecordedSession session;
    session.width = field("width", 0);
    session.height = field("height", 0);
    session.format.bitsPerPixel = byte("bpp");
    session.format.depth = byte("depth");
    session.format.trueColour = byte("true_colour");
    session.format.redMax = word("rmax");
    session.format.greenMax = word("gmax");
    session.format.blueMax = word("bmax");
    session.format.redShift = byte("rshift");
    session.format.greenShift = byte("gshift");
    session.format.blueShift = byte("bshift");
    session.stream = std::move(*stream);
    // P6 header: magic, width, height, maximum, each followed by one white-space byte.
    std::size_t pos = 0;
    for (int fields = 0; fields < 4; ++pos) {
        if (std::isspace((*ppm)[pos])) {
            ++fields;
        }
    }
    session.rgb.assign(ppm->begin() + static_cast<std::ptrdiff_t>(pos), ppm->end());
    return session;
}

// Splits a recorded stream into server messages the way the session does, feeding the
// receive buffer in chunks, and decodes every rectangle with one decoder set.
class RecordedReplay {
public:
    RecordedReplay(const RecordedSession& session, std::size_t chunk)
        : rig(session.width, session.height, session.format), stream_(session.stream),
          chunk_(chunk) {}

    DecoderRig rig;
    int rectangles = 0;

    // False (with a test failure) when the stream does not split into whole messages.
    bool Run() {
        while (Need(1)) {
            const std::uint8_t type = rig.in.Data()[0];
            if (type == 0) {
                if (!Need(4)) {
                    return false;
                }
                const int count = ReadU16(rig.in.Data() + 2);
                rig.in.Consume(4);
                for (int i = 0; i < count; ++i) {
                    if (!Rectangle()) {
                        return false;
                    }
                }
            } else if (type == 2) {
                rig.in.Consume(1);
            } else if (type == 3) {
                if (!Need(8) || !Need(8 + std::size_t{ReadU32(rig.in.Data() + 4)})) {
                    return false;
                }
                rig.in.Consume(8 + std::size_t{ReadU32(rig.in.Data() + 4)});
            } else {
                ADD_FAILURE() << "unexpected message type " << int(type);
                return false;
            }
        }
        return true;
    }

    // Pixels that differ from the recorded final frame.
    int Mismatches(const RecordedSession& session) const {
        int wrong = 0;
        for (int y = 0; y < session.height; ++y) {
            for (int x = 0; x < session.width; ++x) {
                const std::uint8_t* p = &session.rgb[(std::size_t(y) * session.width + x) * 3];
                wrong += rig.frame.GetPixel(x, y) != Rgb(p[0], p[1], p[2]);
            }
        }
        return wrong;
    }

private:
    bool FeedMore() {
        if (fed_ == stream_.size()) {
            return false;
        }
        const std::size_t n = std::min(chunk_, stream_.size() - fed_);
        rig.Feed(stream_.data() + fed_, n);
        fed_ += n;
        return true;
    }
    bool Need(std::size_t n) {
        while (rig.in.RecvCount() < n) {
            if (!FeedMore()) {
                return false;
            }
        }
        return true;
    }
    bool Rectangle() {
        if (!Need(12)) {
            ADD_FAILURE() << "stream ends inside a rectangle header";
            return false;
        }
        const std::uint8_t* h = rig.in.Data();
        const RectHeader rect{ReadU16(h), ReadU16(h + 2), ReadU16(h + 4), ReadU16(h + 6),
                              ReadU32(h + 8)};
        rig.in.Consume(12);
        ++rectangles;
        RectDecoder* decoder = decoders_.For(rect.encoding);
        if (!decoder) {
            return true;
        }
        decoder->Begin(rect);
        for (;;) {
            const DecodeStep step = rig.Step(*decoder);
            if (step == RectDone) {
                return true;
            }
            if (step == NeedMoreData && !FeedMore()) {
                ADD_FAILURE() << "stream ends inside a rectangle";
                return false;
            }
        }
    }

    DecoderSet decoders_;
    const std::vector<std::uint8_t>& stream_;
    std::size_t chunk_;
    std::size_t fed_ = 0;
};

// Replays a recorded session in session-sized chunks and in odd-sized ones; the frame
// must match the recorded one exactly.
inline void ExpectRecordedSessionDecodes(const std::string& name, int expectedRectangles) {
    const std::optional<RecordedSession> session = LoadRecorded(name);
    if (!session) {
        GTEST_SKIP() << "recorded stream " << name << " is not on this machine";
    }
    for (const std::size_t chunk : {std::size_t{256}, std::size_t{4093}}) {
        RecordedReplay replay(*session, chunk);
        ASSERT_TRUE(replay.Run()) << name;
        EXPECT_EQ(replay.rectangles, expectedRectangles) << name;
        EXPECT_EQ(replay.Mismatches(*session), 0) << name << ", chunks of " << chunk;
    }
}

} // namespace corvex::viewer::test
