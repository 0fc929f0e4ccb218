#pragma once

#include "viewer/ReceiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::viewer {

// A Fence message, the same both ways: type 248, three bytes of padding, the flags, a length
// byte and that many bytes of payload, which the answer carries back unchanged.
inline constexpr std::uint32_t FenceBlockBefore = 1u << 0;
inline constexpr std::uint32_t FenceBlockAfter = 1u << 1;
inline constexpr std::uint32_t FenceSyncNext = 1u << 2;
inline constexpr std::uint32_t FenceRequest = 1u << 31;
// A longer payload is a broken stream.
inline constexpr std::size_t MaxFencePayload = 64;

struct Fence {
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> payload;

    bool IsRequest() const { return (flags & FenceRequest) != 0; }
};

struct FenceRead {
    enum Outcome : std::uint8_t { Incomplete, TooLong, Complete };
    Outcome outcome = Incomplete;
    Fence fence;            // when complete
    std::size_t size = 0;   // the whole message's bytes, when complete
    std::size_t length = 0; // the payload length announced, once the header is buffered
};

// Looks at a Fence message at the start of the unread bytes (its type byte first), taking
// nothing.
FenceRead PeekFence(const ReceiveBuffer& buffer);

// The answer to a fence request: the request bit cleared, only the flags this client knows
// kept, the payload as it came. Every message before the request has been handled by the time
// it is read, and the next one is handled only after the answer is sent, so each of the known
// flags holds as soon as the answer goes out.
Fence FenceAnswer(const Fence& request);

} // namespace corvex::viewer
