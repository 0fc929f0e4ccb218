#pragma once

#include <cstdint>
#include <vector>

namespace corvex::bench {

// Appends RFB wire fields: integers big-endian, pixel values least significant byte first.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void U8(std::uint32_t v) { out_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void Pixel(std::uint32_t value, int bytesPerPixel) {
        for (int i = 0; i < bytesPerPixel; ++i)
            U8(value >> (8 * i));
    }
    std::size_t Size() const { return out_.size(); }

private:
    std::vector<std::uint8_t>& out_;
};

} // namespace corvex::bench
