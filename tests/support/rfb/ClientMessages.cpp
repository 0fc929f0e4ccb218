/*
 * Sizes RFB client messages from their first bytes, and uses those sizes to cut a byte stream into
 * whole messages, noting when a SetEncodings message has gone by.
 */
#include "rfb/ClientMessages.h"

#include "viewer/WireCursor.h"

namespace corvex::support {

std::size_t ClientMessageLength(std::span<const std::uint8_t> front) {
    switch (front[0]) {
    case 0: // SetPixelFormat
        return 20;
    case 2: // SetEncodings
        // A count of 3 in bytes 2-3 gives 4 + 3 * 4 = 16 bytes; until four bytes are there, the
        // header's 4 is returned.
        return front.size() < 4 ? 4 : 4 + 4 * std::size_t{viewer::ReadU16(&front[2])};
    case 3: // FramebufferUpdateRequest
        return 10;
    case 4: // KeyEvent
        return 8;
    case 5: // PointerEvent
        return 6;
    case 6: // ClientCutText
        return front.size() < 8 ? 8 : 8 + std::size_t{viewer::ReadU32(&front[4])};
    case 251: // SetDesktopSize
        return front.size() < 8 ? 8 : 8 + 16 * std::size_t{front[6]};
    case 150: // EnableContinuousUpdates
        return 10;
    case 248: // Fence
        return front.size() < 9 ? 9 : 9 + std::size_t{front[8]};
    default:
        return 0;
    }
}

bool ClientMessages::Feed(const std::uint8_t* data, std::size_t size) {
    pending_.insert(pending_.end(), data, data + size);
    while (!pending_.empty()) {
        const std::size_t length = ClientMessageLength(pending_);
        // An unknown type stops the split, since the rest cannot be measured.
        if (length == 0)
            return false;
        // A partial message stays pending for the next Feed.
        if (pending_.size() < length)
            return true;
        if (pending_[0] == 2)
            encodingsSeen_ = true;
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return true;
}

} // namespace corvex::support
