#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvex::support {

// The length of the client message at the front of the bytes, as far as they tell: the whole
// message's once its header is there, else the header's; 0 for a type no client sends. The
// bytes hold at least the message type.
std::size_t ClientMessageLength(std::span<const std::uint8_t> front);

// Splits what an RFB client sends after ClientInit into messages, to notice the moment it has
// announced its encodings. Bytes arrive in any pieces.
class ClientMessages {
public:
    // Takes more bytes; returns false on a message type no client sends.
    bool Feed(const std::uint8_t* data, std::size_t size);
    bool EncodingsSeen() const { return encodingsSeen_; }

private:
    std::vector<std::uint8_t> pending_;
    bool encodingsSeen_ = false;
};

} // namespace corvex::support
