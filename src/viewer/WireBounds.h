#pragma once

#include <cstddef>

namespace corvex::viewer {

// The bounds of a message's bytes, walked in wire order by WireCursor and WireWriter: a step
// past the end is refused, moves the position to the end (so nothing after it is taken
// either) and marks the walk overrun.
template <class Byte> class WireBounds {
public:
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - pos_); }
    bool Overrun() const { return overrun_; }

protected:
    WireBounds(Byte* data, std::size_t size) : pos_(data), end_(data + size) {}

    bool Has(std::size_t n) {
        if (n <= Remaining())
            return true;
        overrun_ = true;
        pos_ = end_;
        return false;
    }
    Byte* Advance(std::size_t n) {
        Byte* at = pos_;
        pos_ += n;
        return at;
    }

private:
    Byte* pos_;
    Byte* end_;
    bool overrun_ = false;
};

} // namespace corvex::viewer
