// Writes a recorded stream's reference frame, NAME.final.ppm.xz, as libvncclient decodes the
// stream's bytes replayed over loopback, converted as the viewer converts (channel x 255 /
// max, truncated).

#include "CommandLine.h"
#include "reference/LibVncClientPeer.h"
#include "streams/RecordedStream.h"
#include "streams/XzFile.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

using namespace corvex::bench;
using namespace corvex::support;

namespace {

struct Options {
    std::string streamsDir = CORVEX_STREAMS_DIR;
    std::string name;
};

// Binary PPM (P6): an ASCII header with width, height and a maxval of 255, then three bytes per
// pixel in row order.
std::vector<std::uint8_t> Ppm(const RgbFrame& frame) {
    const std::string header =
        "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(bytes.size() + frame.pixels.size() * 3);
    // Each pixel is read as 0xRRGGBB in its low 24 bits, and each cast keeps only the low byte of
    // its shift, so 0x00123456 writes 0x12, 0x34, 0x56 and any bits above 23 are dropped.
    for (const std::uint32_t rgb : frame.pixels) {
        bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
        bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
        bytes.push_back(static_cast<std::uint8_t>(rgb));
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, "--name NAME [--streams DIR]",
                 {{"--name", [&](const char* v) { options.name = v; }},
                  {"--streams", [&](const char* v) { options.streamsDir = v; }}});
    try {
        const Stream stream = LoadRecordedStreamBytes(options.streamsDir, options.name);
        // The reference is the frame libvncclient ends with; a failed reception is turned into an
        // exception carrying its error text, so no file is written.
        const Reception received = ReceiveWithLibVncClient(stream);
        if (!received.ok)
            throw std::runtime_error(received.error);
        // A frame of another size would not line up with the stream's own width and height, so it
        // is rejected before anything is written.
        if (received.frame.width != stream.width || received.frame.height != stream.height)
            throw std::runtime_error("libvncclient's frame has another size than the stream");
        // The reference is written into the streams directory under the stream's name, with the
        // .final.ppm.xz suffix, compressed by WriteXzFile.
        WriteXzFile(options.streamsDir + "/" + options.name + ".final.ppm.xz", Ppm(received.frame));
        std::printf("%s: reference frame written\n", options.name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
