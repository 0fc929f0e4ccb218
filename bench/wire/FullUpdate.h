#pragma once

#include "streams/ServerMessageFraming.h"

#include <cstdint>
#include <string>

namespace corvex::bench {

// What a server sent for one full update of its whole screen.
struct FullUpdate {
    std::uint64_t bytes = 0;     // the FramebufferUpdate message, headers included
    support::MessageTally tally; // its rectangles by the encoding the server chose
    bool coversScreen = false;
};

// Connects to the server on 127.0.0.1:port as a fresh client (8-bit 3-3-2 when eightBit, else
// the server's own format), announces the encoding ("tight-qN": Tight with JPEG of quality
// N) and asks for one non-incremental
// update of the whole screen; frames the answer without decoding it. Throws
// std::runtime_error when the server does not answer within a minute.
FullUpdate MeasureFullUpdate(std::uint16_t port, const std::string& encoding, bool eightBit);

} // namespace corvex::bench
