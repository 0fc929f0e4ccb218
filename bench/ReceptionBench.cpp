// Replays recorded and generated RFB streams over loopback through three receivers: a plain
// recv loop (the I/O limit), libvncclient, and the viewer control with its socket, and prints
// their rates side by side.

#include "CommandLine.h"
#include "Report.h"
#include "reception/ViewerReception.h"
#include "reference/LibVncClientPeer.h"
#include "reference/PlainRecvLoop.h"
#include "streams/ReaderReplay.h"
#include "streams/StreamSet.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace corvex::bench;
using namespace corvex::support;

namespace {

struct Options {
    int runs = 5;
    std::string streamsDir = CORVEX_STREAMS_DIR;
    std::string only;     // run only the streams whose name contains this
    std::string receiver; // run only this receiver: plain, libvncclient or corvex
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv,
                 "[--runs N] [--streams DIR] [--only NAME-PART] "
                 "[--receiver plain|libvncclient|corvex]",
                 {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
                  {"--streams", [&](const char* v) { options.streamsDir = v; }},
                  {"--only", [&](const char* v) { options.only = v; }},
                  {"--receiver", [&](const char* v) { options.receiver = v; }}});
    return options;
}

// The runs of the three receivers alternate, so that a busy moment of the machine does not
// fall on one receiver only.
StreamResult Measure(const Stream& stream, const Options& options) {
    StreamResult result;
    const auto wanted = [&](const char* name) {
        return options.receiver.empty() || options.receiver == name;
    };
    for (int run = 0; run < options.runs; ++run) {
        if (wanted("plain"))
            result.plain.Add(ReceiveWithPlainLoop(stream), stream);
        if (wanted("libvncclient"))
            result.libvncclient.Add(ReceiveWithLibVncClient(stream), stream);
        if (wanted("corvex"))
            result.corvex.Add(ReceiveWithViewer(stream), stream);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    try {
        const std::vector<Stream> streams = LoadStreams(options.streamsDir, options.only);
        std::printf("Medians of %d runs; rates from the first byte the server sends to the end of "
                    "the stream at the receiver.\n\n",
                    options.runs);
        PrintHeader();
        bool allMeasured = true;
        bool allMet = true;
        for (const Stream& stream : streams) {
            const StreamResult result = Measure(stream, options);
            PrintRow(stream, result);
            std::fflush(stdout);
            allMeasured = allMeasured && AllMeasured(result);
            allMet = allMet && AllMeasured(result) && TargetsMet(stream, result);
        }
        if (allMeasured)
            std::printf("\n%s\n", allMet ? "All targets met." : "Some targets missed.");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
