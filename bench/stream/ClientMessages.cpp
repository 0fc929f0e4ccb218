/*
 * Buffers client bytes in pending_ and removes whole messages from its front, using each client
 * message type's fixed size or the size its header declares. encodingsSeen_ becomes true once a
 * complete SetEncodings, type 2, has been removed.
 */
#include "stream/ClientMessages.h"

namespace corvex::bench {

namespace {

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

} // namespace

bool ClientMessages::Feed(const std::uint8_t* data, std::size_t size) {
    pending_.insert(pending_.end(), data, data + size);
    for (;;) {
        if (pending_.empty())
            return true;
        bool known = true;
        const std::size_t length = FrontLength(known);
        if (!known)
            return false;
        // 0 means a size field has not fully arrived; in both cases the bytes stay for the next
        // Feed.
        if (length == 0 || pending_.size() < length)
            return true;
        if (pending_[0] == 2)
            encodingsSeen_ = true;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    }
}

std::size_t ClientMessages::FrontLength(bool& known) const {
    switch (pending_[0]) {
    case 0: // SetPixelFormat
        return 20;
    case 2: // SetEncodings
        // A count of 3 at offset 2 gives 4 + 12 = 16 bytes.
        return pending_.size() < 4 ? 0 : 4 + 4 * std::size_t{BigEndian(pending_, 2, 2)};
    case 3: // FramebufferUpdateRequest
        return 10;
    case 4: // KeyEvent
        return 8;
    case 5: // PointerEvent
        return 6;
    case 6: // ClientCutText
        return pending_.size() < 8 ? 0 : 8 + std::size_t{BigEndian(pending_, 4, 4)};
    default:
        // pending_ keeps the unknown byte at its front, so each later Feed fails as well.
        known = false;
        return 0;
    }
}

} // namespace corvex::bench
