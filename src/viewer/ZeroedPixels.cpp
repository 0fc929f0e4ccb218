/*
 * Allocates with calloc a block 64 bytes larger than the pixels need and points data_ at its first
 * 64-byte-aligned address, so the pixels start zeroed and aligned. A copy allocates afresh and
 * copies the pixels. A move hands over the block and leaves the source empty with count zero.
 */
#include "viewer/ZeroedPixels.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace corvex::viewer {

ZeroedPixels::ZeroedPixels(std::size_t count) : count_(count) {
    if (count == 0)
        return;
    // Largest keeps count * 4 + 64 within size_t. A larger count throws bad_alloc, as a failed
    // calloc does.
    constexpr std::size_t Largest =
        (std::numeric_limits<std::size_t>::max() - Alignment) / sizeof(std::uint32_t);
    if (count > Largest)
        throw std::bad_alloc();
    block_.reset(std::calloc(count * sizeof(std::uint32_t) + Alignment, 1));
    if (!block_)
        throw std::bad_alloc();
    void* start = block_.get();
    std::size_t room = count * sizeof(std::uint32_t) + Alignment;
    // The 64 spare bytes give std::align room to find an aligned start, whatever address calloc
    // returns.
    data_ = static_cast<std::uint32_t*>(
        std::align(Alignment, count * sizeof(std::uint32_t), start, room));
}

ZeroedPixels::ZeroedPixels(const ZeroedPixels& other) : ZeroedPixels(other.count_) {
    if (count_ > 0)
        std::memcpy(data_, other.data_, count_ * sizeof(std::uint32_t));
}

ZeroedPixels& ZeroedPixels::operator=(const ZeroedPixels& other) {
    if (this != &other)
        *this = ZeroedPixels(other);
    return *this;
}

ZeroedPixels::ZeroedPixels(ZeroedPixels&& other) noexcept
    : block_(std::move(other.block_)), data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0)) {}

ZeroedPixels& ZeroedPixels::operator=(ZeroedPixels&& other) noexcept {
    block_ = std::move(other.block_);
    data_ = std::exchange(other.data_, nullptr);
    count_ = std::exchange(other.count_, 0);
    return *this;
}

} // namespace corvex::viewer
