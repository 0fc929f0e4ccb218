/*
 * Reads a Fence message from the unread bytes without taking them, reporting whether it is
 * complete or too long, and builds the answer to a fence request.
 */
#include "viewer/Fence.h"

namespace corvex::viewer {

namespace {

constexpr std::size_t FenceHeaderSize = 9; // type, padding, flags, length

} // namespace

FenceRead PeekFence(const ReceiveBuffer& buffer) {
    FenceRead read;
    if (buffer.RecvCount() < FenceHeaderSize)
        return read;
    WireCursor header(buffer.Data(), FenceHeaderSize);
    header.Skip(4); // type, padding
    const std::uint32_t flags = header.U32();
    read.length = header.U8();
    if (read.length > MaxFencePayload) {
        read.outcome = FenceRead::TooLong;
        return read;
    }
    read.size = FenceHeaderSize + read.length;
    // Header buffered but payload short: stays Incomplete, with length already set.
    if (buffer.RecvCount() < read.size)
        return read;
    const std::uint8_t* payload = buffer.Data() + FenceHeaderSize;
    read.fence = {flags, {payload, payload + read.length}};
    read.outcome = FenceRead::Complete;
    return read;
}

Fence FenceAnswer(const Fence& request) {
    // For example, request flags 0x80000005 give answer flags 0x00000005.
    return {request.flags & (FenceBlockBefore | FenceBlockAfter | FenceSyncNext), request.payload};
}

} // namespace corvex::viewer
