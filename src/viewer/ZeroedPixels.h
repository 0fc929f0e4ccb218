#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace corvex::viewer {

// Memory for a number of 32-bit pixels, zero at first, starting on a cache line. It comes
// from calloc, which hands a block as large as a big frame over as fresh pages from the
// system without touching them: taking it costs next to nothing whatever its size, and a
// page costs its clearing only once something is written to it.
class ZeroedPixels {
public:
    static constexpr std::size_t Alignment = 64;

    explicit ZeroedPixels(std::size_t count = 0);
    ZeroedPixels(const ZeroedPixels& other);
    ZeroedPixels& operator=(const ZeroedPixels& other);
    ZeroedPixels(ZeroedPixels&& other) noexcept;
    ZeroedPixels& operator=(ZeroedPixels&& other) noexcept;
    ~ZeroedPixels() = default;

    std::uint32_t* data() { return data_; }
    const std::uint32_t* data() const { return data_; }
    std::size_t size() const { return count_; }

private:
    struct Free {
        void operator()(void* block) const { std::free(block); }
    };
    std::unique_ptr<void, Free> block_;
    std::uint32_t* data_ = nullptr; // inside block_, on a cache line
    std::size_t count_ = 0;
};

} // namespace corvex::viewer
