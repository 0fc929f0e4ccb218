// What a flood of DesktopSize messages costs the viewer control: a server that alternates
// the largest frame it may announce (4096 x 3072) with 1 x 1, each size in an update of its
// own (16 bytes on the wire), against a single change to the largest frame. Both go through
// the real reception path (socket on loopback, the message reader, the frame); the medians
// are compared.

#include "CommandLine.h"
#include "Measurement.h"
#include "reception/ViewerReception.h"
#include "rfb/ServerBytes.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace corvex::bench;
namespace support = corvex::support;

namespace {

constexpr std::uint32_t DesktopSizeEncoding = 0xFFFFFF21;

struct Options {
    int runs = 5;
    int messages = 1000;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, "[--runs N] [--messages N]",
                 {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
                  {"--messages", [&](const char* v) { options.messages = AtLeastOne(v); }}});
    return options;
}

// A stream of updates, each with one DesktopSize rectangle, taking the sizes in turn.
support::Stream ResizeStream(const char* name, int messages) {
    support::Stream stream;
    stream.name = name;
    stream.encoding = "raw";
    stream.width = 1024;
    stream.height = 768;
    stream.format = support::StreamFormat::TrueColour32();
    stream.serverFormat = stream.format;
    for (int i = 0; i < messages; ++i) {
        const bool largest = i % 2 == 0;
        support::PutBytes(stream.bytes, support::UpdateHeader(1));
        support::PutBytes(
            stream.bytes,
            support::RectHeader(0, 0, largest ? 4096 : 1, largest ? 3072 : 1, DesktopSizeEncoding));
    }
    stream.updates = static_cast<std::uint64_t>(messages);
    return stream;
}

void Record(Measurement& measurement, const Reception& run) {
    if (run.ok)
        measurement.seconds.push_back(run.time.count());
    else if (measurement.error.empty())
        measurement.error = run.error;
}

void PrintRow(const std::string& name, const Measurement& measurement) {
    std::printf("%-52s %10.2f ms  (median of %zu runs)%s%s\n", name.c_str(),
                measurement.MedianSeconds() * 1e3, measurement.seconds.size(),
                measurement.error.empty() ? "" : "  failed: ", measurement.error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const support::Stream single = ResizeStream("one resize", 1);
    const support::Stream flood = ResizeStream("flood", options.messages);
    Measurement one;
    Measurement many;
    try {
        for (int run = 0; run < options.runs; ++run) {
            Record(one, ReceiveWithViewer(single));
            Record(many, ReceiveWithViewer(flood));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvex-bench-desktop-size: %s\n", e.what());
        return 1;
    }
    std::printf("DesktopSize flood: the viewer control over loopback\n");
    PrintRow("one resize to 4096 x 3072", one);
    PrintRow(std::to_string(options.messages) + " resizes alternating 4096 x 3072 and 1 x 1 (" +
                 std::to_string(flood.bytes.size()) + " bytes)",
             many);
    const double oneSeconds = one.MedianSeconds();
    if (oneSeconds > 0)
        std::printf("the flood takes %.1f times one resize\n", many.MedianSeconds() / oneSeconds);
    return one.error.empty() && many.error.empty() ? 0 : 1;
}
