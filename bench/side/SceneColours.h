#pragma once

#include <cstdint>
#include <cstdlib>

namespace corvex::bench {

// Colours of the benchmark's desktop, chosen so that a lossy encoding cannot blur one into
// another: the marker that finds the desktop in a viewer's window, the two colours of the
// probe square, and 64 counter values in four levels per channel.
constexpr std::uint32_t MarkerColour = 0x12E456;
constexpr std::uint32_t BackgroundColour = 0x404040;
constexpr std::uint32_t ProbeColours[2] = {0xF02020, 0x2020F0};
constexpr int CounterValues = 64;

constexpr std::uint32_t Level(int bits) {
    return static_cast<std::uint32_t>((bits & 3) * 85);
}

constexpr std::uint32_t CounterColour(int counter) {
    return Level(counter) << 16 | Level(counter >> 2) << 8 | Level(counter >> 4);
}

inline int NearestLevel(std::uint32_t channel) {
    return static_cast<int>((channel + 42) / 85);
}

// The counter value a shown colour stands for.
inline int CounterOf(std::uint32_t colour) {
    return NearestLevel(colour >> 16 & 0xFF) | NearestLevel(colour >> 8 & 0xFF) << 2 |
           NearestLevel(colour & 0xFF) << 4;
}

// Whether two colours are equal but for what a lossy encoding changes.
inline bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference =
            static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (std::abs(difference) > 40)
            return false;
    }
    return true;
}

} // namespace corvex::bench
