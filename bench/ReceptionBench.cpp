// Replays recorded and generated RFB streams over loopback through three receivers: a plain
// recv loop (the I/O limit), libvncclient, and the viewer control with its socket, and prints
// their rates side by side.

#include "Measurement.h"
#include "reference/LibVncClientPeer.h"
#include "reference/PlainRecvLoop.h"
#include "stream/RecordedStream.h"
#include "stream/StreamGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace corvex::bench;

namespace {

struct Options {
    int runs = 5;
    std::string streamsDir = CORVEX_STREAMS_DIR;
    std::string only; // run only streams whose name contains this
};

struct Receiver {
    const char* name;
    Reception (*receive)(const Stream&);
};

const std::vector<Receiver> Receivers{
    {"plain", ReceiveWithPlainLoop},
    {"libvncclient", ReceiveWithLibVncClient},
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--streams" && hasValue)
            options.streamsDir = argv[++i];
        else if (arg == "--only" && hasValue)
            options.only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--streams DIR] [--only NAME-PART]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return options;
}

std::vector<Stream> LoadStreams(const Options& options) {
    std::vector<Stream> streams;
    const auto wanted = [&](const std::string& name) {
        return options.only.empty() || name.find(options.only) != std::string::npos;
    };
    for (const std::string& name : RecordedStreamNames()) {
        if (wanted(name))
            streams.push_back(LoadRecordedStream(options.streamsDir, name));
    }
    for (const StreamFormat& format : {StreamFormat::TrueColour32(), StreamFormat::EightBit332()}) {
        for (const std::string& encoding : GeneratedEncodings()) {
            const std::string name = "gen-" + encoding + "-" + std::to_string(format.bitsPerPixel);
            if (wanted(name))
                streams.push_back(GenerateStream(encoding, format));
        }
    }
    return streams;
}

void PrintRow(const Stream& stream, const std::vector<Measurement>& measured) {
    std::printf("%-18s %-8s %3d %8.2f %8.2f", stream.name.c_str(), stream.encoding.c_str(),
                stream.format.bitsPerPixel, static_cast<double>(stream.rectPixels) / 1e6,
                static_cast<double>(stream.bytes.size()) / 1e6);
    for (const Measurement& m : measured) {
        if (!m.error.empty() && m.seconds.empty())
            std::printf(" %9s %9s", "FAILED", "");
        else
            std::printf(" %9.1f %9.1f", m.MegabytesPerSecond(stream),
                        m.MegapixelsPerSecond(stream));
    }
    for (std::size_t i = 1; i < measured.size(); ++i) {
        if (measured[i].frameChecked)
            std::printf("  %s:%s", Receivers[i].name,
                        measured[i].frameOk ? "frame ok" : "frame MISMATCH");
    }
    std::printf("\n");
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (!measured[i].error.empty())
            std::printf("    %s: %s\n", Receivers[i].name, measured[i].error.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    try {
        const std::vector<Stream> streams = LoadStreams(options);
        std::printf("%-18s %-8s %3s %8s %8s", "stream", "encoding", "bpp", "Mpx", "wire MB");
        for (const Receiver& receiver : Receivers)
            std::printf(" %19s", (std::string(receiver.name) + " MB/s Mpx/s").c_str());
        std::printf("\n");
        for (const Stream& stream : streams) {
            std::vector<Measurement> measured(Receivers.size());
            for (int run = 0; run < options.runs; ++run) {
                for (std::size_t i = 0; i < Receivers.size(); ++i)
                    measured[i].Add(Receivers[i].receive(stream), stream);
            }
            PrintRow(stream, measured);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
