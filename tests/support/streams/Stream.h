#pragma once

#include "streams/RgbFrame.h"
#include "streams/StreamFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::support {

// What a server sends after ServerInit and the desktop name, with what describes it.
struct Stream {
    std::string name;
    std::string encoding; // raw, copyrect, rre, corre, hextile or zrle
    int width = 0;
    int height = 0;
    StreamFormat format;       // the format the bytes are in
    StreamFormat serverFormat; // the server's own, from ServerInit
    std::vector<std::uint8_t> bytes;
    std::uint64_t rectPixels = 0; // pixels of every rectangle, summed
    std::uint64_t updates = 0;    // FramebufferUpdate messages
    RgbFrame finalFrame;          // the frame buffer after the whole stream
};

// The RFB encoding number of an encoding name; -1 for an unknown name.
int EncodingNumber(const std::string& encoding);
// The name of an encoding number ("encoding-N" for one without a name here).
std::string EncodingName(int number);

} // namespace corvex::support
