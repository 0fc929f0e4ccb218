#pragma once

#include "streams/RgbFrame.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace corvex::bench {

// One receiver's run over one stream.
struct Reception {
    bool ok = false;
    std::string error;
    // From the moment the server began sending the stream to the moment the receiver saw
    // its end, everything before it processed.
    std::chrono::duration<double> time{0};
    std::uint64_t bytes = 0; // stream bytes taken (counted where the receiver tells)
    support::RgbFrame frame; // the receiver's frame after the stream, if it keeps one
};

} // namespace corvex::bench
