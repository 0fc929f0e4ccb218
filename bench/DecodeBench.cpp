// Replays the recorded and generated streams through the viewer's message reader and decoders
// alone, without a socket: the processor time the decoders and the frame buffer take for each
// stream, which shows how much of the reception benchmark's time is decoding.

#include "CommandLine.h"
#include "Measurement.h"
#include "decode/DecoderReplay.h"
#include "streams/ReaderReplay.h"
#include "streams/StreamSet.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace corvex::bench;
using namespace corvex::support;

namespace {

// The defaults hold when a flag is absent; runs is at least 1 after parsing because AtLeastOne
// clamps it, and streamsDir falls back to the CORVEX_STREAMS_DIR macro.
struct Options {
    int runs = 5;
    std::string streamsDir = CORVEX_STREAMS_DIR;
    std::string only;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    // An unknown flag or a flag with no value prints this usage string and exits with status 2;
    // the lambdas write straight into options through the reference capture.
    ParseOptions(argc, argv, "[--runs N] [--streams DIR] [--only NAME-PART]",
                 {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
                  {"--streams", [&](const char* v) { options.streamsDir = v; }},
                  {"--only", [&](const char* v) { options.only = v; }}});
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    try {
        const std::vector<Stream> streams = LoadStreams(options.streamsDir, options.only);
        std::printf("Decoders alone, 256-byte chunks, medians of %d runs of processor time.\n\n",
                    options.runs);
        std::printf("%-18s %-8s %3s %8s %8s | %9s %9s %9s | %s\n", "stream", "encoding", "bpp",
                    "Mpx", "MB", "ms", "Mpx/s", "MB/s", "frame");
        for (const Stream& stream : streams) {
            // A fresh Measurement for each stream keeps medians and the frame verdict from mixing
            // across streams; frameOk starts true and can only be cleared.
            Measurement measurement;
            for (int run = 0; run < options.runs; ++run) {
                const DecoderRun result = ReplayThroughDecoders(stream);
                measurement.seconds.push_back(result.cpuSeconds);
                // The frame is compared on every run, and a mismatch in any one run keeps the
                // stream's verdict at mismatch.
                measurement.frameOk = measurement.frameOk && result.frame == stream.finalFrame;
            }
            // Mpx is the stream's rectPixels in millions, and MB its byte count; both rates divide
            // these totals by the median time and print 0 when that median is 0.
            std::printf("%-18s %-8s %3d %8.2f %8.2f | %9.2f %9.1f %9.1f | %s\n",
                        stream.name.c_str(), stream.encoding.c_str(), stream.format.bitsPerPixel,
                        static_cast<double>(stream.rectPixels) / 1e6,
                        static_cast<double>(stream.bytes.size()) / 1e6,
                        measurement.MedianSeconds() * 1e3, measurement.MegapixelsPerSecond(stream),
                        measurement.MegabytesPerSecond(stream),
                        measurement.frameOk ? "frame ok" : "frame MISMATCH");
            // Flushing after each row shows each stream's line as soon as it is measured, even
            // when stdout is a pipe.
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // An exception anywhere in the loop skips all remaining streams and returns status 1; rows
        // already flushed stay printed.
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
