#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::bench {

// Splits what an RFB client sends after ClientInit into messages, to notice the moment it has
// announced its encodings. Bytes arrive in any pieces.
class ClientMessages {
public:
    // Takes more bytes; returns false on a message type no client sends.
    bool Feed(const std::uint8_t* data, std::size_t size);
    bool EncodingsSeen() const { return encodingsSeen_; }

private:
    // Length of the whole message at the front of pending_, or 0 while it is not known yet.
    std::size_t FrontLength(bool& known) const;

    std::vector<std::uint8_t> pending_;
    bool encodingsSeen_ = false;
};

} // namespace corvex::bench
