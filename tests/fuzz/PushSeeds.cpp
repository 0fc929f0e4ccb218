/*
 * Builds pipelined server streams of Fence and EndOfContinuousUpdates messages mixed with small
 * Raw updates, plus fences whose payloads are too long or cut off.
 */
#include "PushSeeds.h"

#include "rfb/ScriptedSession.h"
#include "viewer/decoders/DecoderSet.h"

#include <cstdint>

namespace corvex::viewer::fuzz {

namespace {

using test::Bytes;
using test::PutBytes;
using test::PutU32;
using test::PutU8;

constexpr std::uint8_t EndOfContinuousUpdates = 150;
constexpr std::uint8_t FenceType = 248;
// The top bit of the fence flags marks a request.
constexpr std::uint32_t Request = 0x80000000u;

Bytes FenceMessage(std::uint32_t flags, std::size_t length) {
    // The type is followed by three padding bytes, then the flags, a one-byte length and the
    // payload. The cast limits the length to 255.
    Bytes out{FenceType, 0, 0, 0};
    PutU32(out, flags);
    PutU8(out, static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i)
        PutU8(out, static_cast<std::uint8_t>(i * 37));
    return out;
}

// Two Raw pixels at the top left.
Bytes SmallUpdate(const PixelFormat& format) {
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(0, 0, 2, 1, EncodingRaw));
    // Two pixels of bitsPerPixel / 8 bytes each.
    out.resize(out.size() + 2 * static_cast<std::size_t>(format.bitsPerPixel / 8), 0x5A);
    return out;
}

} // namespace

Bytes PushSession(const PixelFormat& format) {
    Bytes out = FenceMessage(Request, 0);
    PutU8(out, EndOfContinuousUpdates);
    PutBytes(out, SmallUpdate(format));
    // 64 is the longest payload this session uses; 65 and 255 below go past it.
    PutBytes(out, FenceMessage(Request | 7u, 64));
    PutBytes(out, FenceMessage(5u, 3));
    PutBytes(out, SmallUpdate(format));
    PutU8(out, EndOfContinuousUpdates);
    PutBytes(out, test::UpdateHeader(0));
    PutBytes(out, FenceMessage(0xFFFFFFFFu, 1));
    return out;
}

NamedStreams PushHostileSessions() {
    Bytes cut = FenceMessage(Request, 10);
    // Dropping 4 bytes leaves 6 of the 10 payload bytes.
    cut.resize(cut.size() - 4);
    return {{"fence-65", FenceMessage(Request, 65)},
            {"fence-255", FenceMessage(Request, 255)},
            {"fence-cut", cut}};
}

} // namespace corvex::viewer::fuzz
