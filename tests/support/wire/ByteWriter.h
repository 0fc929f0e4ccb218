#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace corvex::support {

using Bytes = std::vector<std::uint8_t>;

// Writes RFB wire fields: integers big-endian, pixel values least significant byte first
// (bytes past the fourth are zero). Out is Bytes& to append to a caller's bytes
// (ByteWriter), or Bytes to build a value of its own (Wire).
template <class Out> class BasicByteWriter {
public:
    BasicByteWriter() = default;
    explicit BasicByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    BasicByteWriter& U8(std::uint32_t v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    BasicByteWriter& U16(std::uint32_t v) { return U8(v >> 8).U8(v); }
    BasicByteWriter& U32(std::uint32_t v) { return U16(v >> 16).U16(v); }
    BasicByteWriter& Pixel(std::uint32_t value, int bytesPerPixel) {
        for (int i = 0; i < bytesPerPixel; ++i)
            U8(i < 4 ? value >> (8 * i) : 0);
        return *this;
    }
    // Byte by byte: gcc 12 warns of an overflow that is not there when a range is inserted
    // into an empty vector. Copied first, as the bytes may be the writer's own.
    BasicByteWriter& Append(std::span<const std::uint8_t> bytes) {
        const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        for (const std::uint8_t byte : copy)
            U8(byte);
        return *this;
    }
    BasicByteWriter& Text(std::string_view text) {
        for (const char c : text)
            U8(static_cast<std::uint8_t>(c));
        return *this;
    }
    BasicByteWriter& Repeat(std::uint8_t byte, std::size_t n) {
        out_.insert(out_.end(), n, byte);
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return out_; }
    std::size_t Size() const { return out_.size(); }

private:
    Out out_;
};

using ByteWriter = BasicByteWriter<Bytes&>;
using Wire = BasicByteWriter<Bytes>;

// Shorthands that append one field to a script.
inline void PutU8(Bytes& out, unsigned v) {
    ByteWriter(out).U8(v);
}
inline void PutU16(Bytes& out, unsigned v) {
    ByteWriter(out).U16(v);
}
inline void PutU32(Bytes& out, std::uint32_t v) {
    ByteWriter(out).U32(v);
}
inline void PutBytes(Bytes& out, const Bytes& more) {
    ByteWriter(out).Append(more);
}
inline void PutText(Bytes& out, std::string_view text) {
    ByteWriter(out).Text(text);
}

} // namespace corvex::support
