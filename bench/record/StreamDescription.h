#pragma once

#include "streams/ServerMessageFraming.h"
#include "streams/StreamFormat.h"

#include <cstdint>
#include <string>

namespace corvex::bench {

// Everything NAME.json of a recorded stream tells (format "rfb-stream-1").
struct StreamDescription {
    std::string label;
    std::string serverVersion;
    std::string serverName;
    int width = 0;
    int height = 0;
    support::StreamFormat pixelFormat;
    support::StreamFormat serverPixelFormat;
    bool setPixelFormatSent = false;
    std::string encoding;
    double requestInterval = 0;
    std::uint64_t requestsSent = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;
    double drainSeconds = 0;
    support::MessageTally tally;
};

// The description as JSON text.
std::string StreamJson(const StreamDescription& description);

} // namespace corvex::bench
