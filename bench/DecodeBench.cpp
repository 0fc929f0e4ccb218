// Replays the recorded and generated streams through the viewer's decoders alone, without a
// socket: the processor time the decoders and the frame buffer take for each stream, which
// shows how much of the reception benchmark's time is decoding.

#include "decode/DecoderReplay.h"
#include "stream/StreamSet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

using namespace corvex::bench;

namespace {

struct Options {
    int runs = 5;
    std::string streamsDir = CORVEX_STREAMS_DIR;
    std::string only;
};

[[noreturn]] void Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--runs N] [--streams DIR] [--only NAME-PART]\n", program);
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            Usage(argv[0]);
        if (arg == "--runs")
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--streams")
            options.streamsDir = argv[++i];
        else if (arg == "--only")
            options.only = argv[++i];
        else
            Usage(argv[0]);
    }
    return options;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    try {
        const std::vector<Stream> streams = LoadStreams(options.streamsDir, options.only);
        std::printf("Decoders alone, 256-byte chunks, medians of %d runs of processor time.\n\n",
                    options.runs);
        std::printf("%-17s %-8s %3s %8s %8s | %9s %9s %9s | %s\n", "stream", "encoding", "bpp",
                    "Mpx", "MB", "ms", "Mpx/s", "MB/s", "frame");
        for (const Stream& stream : streams) {
            std::vector<double> seconds;
            bool frameOk = true;
            for (int run = 0; run < options.runs; ++run) {
                const DecoderRun result = ReplayThroughDecoders(stream);
                seconds.push_back(result.cpuSeconds);
                frameOk = frameOk && result.frame == stream.finalFrame;
            }
            const double median = Median(seconds);
            const double mpx = static_cast<double>(stream.rectPixels) / 1e6;
            const double mb = static_cast<double>(stream.bytes.size()) / 1e6;
            std::printf("%-17s %-8s %3d %8.2f %8.2f | %9.2f %9.1f %9.1f | %s\n",
                        stream.name.c_str(), stream.encoding.c_str(), stream.format.bitsPerPixel,
                        mpx, mb, median * 1e3, mpx / median, mb / median,
                        frameOk ? "frame ok" : "frame MISMATCH");
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
