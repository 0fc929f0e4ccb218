/*
 * Formats the benchmark table: one row per stream with each receiver's byte and megapixel rates,
 * the viewer's ratios to libvncclient and to the plain loop, a target verdict and two frame
 * verdicts, and any error lines beneath. The target verdict is printed only when AllMeasured
 * holds, since a receiver without runs has rates of 0.
 */
#include "Report.h"

#include <cstdio>
#include <string>

namespace corvex::bench {

namespace {

bool RunLengthOrTiled(const support::Stream& stream) {
    return stream.encoding == "hextile" || stream.encoding == "rre" || stream.encoding == "corre" ||
           stream.encoding == "zrle";
}

// A receiver with no successful run shows dashes rather than rates of 0.
void PrintRates(const support::Stream& stream, const Measurement& m) {
    if (m.seconds.empty())
        std::printf(" %8s %8s", "-", "-");
    else
        std::printf(" %8.1f %8.1f", m.MegabytesPerSecond(stream), m.MegapixelsPerSecond(stream));
}

// A dash appears when either side is 0, which is how a receiver without runs or with a zero median
// shows, so no division by zero is printed.
void PrintRatio(double numerator, double denominator) {
    if (numerator > 0 && denominator > 0)
        std::printf(" %6.2f", numerator / denominator);
    else
        std::printf(" %6s", "-");
}

// The dash means no run returned pixels to compare.
const char* FrameVerdict(const Measurement& m) {
    if (!m.frameChecked)
        return "-";
    return m.frameOk ? "frame ok" : "frame MISMATCH";
}

} // namespace

bool AllMeasured(const StreamResult& r) {
    return !r.corvex.seconds.empty() && !r.libvncclient.seconds.empty() && !r.plain.seconds.empty();
}

bool TargetsMet(const support::Stream& stream, const StreamResult& r) {
    const double corvexMpx = r.corvex.MegapixelsPerSecond(stream);
    const double libMpx = r.libvncclient.MegapixelsPerSecond(stream);
    // These four encodings need twice libvncclient's megapixel rate: if libvncclient reaches 100
    // Mpx/s, the viewer needs 200.
    if (RunLengthOrTiled(stream))
        return corvexMpx >= 2 * libMpx;
    // Tight only has to match libvncclient's megapixel rate; every other encoding falls through
    // and must also meet the byte-rate condition below.
    if (stream.encoding == "tight")
        return corvexMpx >= libMpx;
    // With the plain loop at 800 MB/s, the viewer needs at least 400 MB/s on top of matching
    // libvncclient in megapixels.
    return corvexMpx >= libMpx &&
           r.corvex.MegabytesPerSecond(stream) >= 0.5 * r.plain.MegabytesPerSecond(stream);
}

void PrintHeader() {
    std::printf("%-18s %-8s %3s %7s %7s | %-18s | %-18s | %-18s | %-13s | %-6s %-14s %-14s\n", "",
                "", "", "", "wire", "plain recv loop", "libvncclient", "corvex", "corvex/", "",
                "corvex", "libvncclient");
    std::printf(
        "%-18s %-8s %3s %7s %7s | %8s %8s | %8s %8s | %8s %8s | %6s %6s | %-6s %-14s %-14s\n",
        "stream", "encoding", "bpp", "Mpx", "MB", "MB/s", "Mpx/s", "MB/s", "Mpx/s", "MB/s", "Mpx/s",
        "libvnc", "plain", "target", "", "");
    std::printf("%-18s %-8s %3s %7s %7s | %17s | %17s | %17s | %6s %6s |\n", "", "", "", "", "", "",
                "", "", "Mpx/s", "MB/s");
}

void PrintRow(const support::Stream& stream, const StreamResult& r) {
    std::printf("%-18s %-8s %3d %7.2f %7.2f |", stream.name.c_str(), stream.encoding.c_str(),
                stream.format.bitsPerPixel, static_cast<double>(stream.rectPixels) / 1e6,
                static_cast<double>(stream.bytes.size()) / 1e6);
    PrintRates(stream, r.plain);
    std::printf(" |");
    PrintRates(stream, r.libvncclient);
    std::printf(" |");
    PrintRates(stream, r.corvex);
    std::printf(" |");
    // The ratio columns are the viewer over libvncclient in megapixels per second, then the viewer
    // over the plain loop in bytes per second.
    PrintRatio(r.corvex.MegapixelsPerSecond(stream), r.libvncclient.MegapixelsPerSecond(stream));
    PrintRatio(r.corvex.MegabytesPerSecond(stream), r.plain.MegabytesPerSecond(stream));
    std::printf(" | %-6s %-14s %-14s\n",
                AllMeasured(r) ? (TargetsMet(stream, r) ? "met" : "MISSED") : "-",
                FrameVerdict(r.corvex), FrameVerdict(r.libvncclient));
    // Errors follow the row in plain, libvncclient, viewer order: one line per receiver that
    // failed, each giving only its first error.
    const std::pair<const char*, const Measurement*> all[] = {
        {"plain", &r.plain}, {"libvncclient", &r.libvncclient}, {"corvex", &r.corvex}};
    for (const auto& [name, m] : all) {
        if (!m->error.empty())
            std::printf("    %s failed: %s\n", name, m->error.c_str());
    }
}

} // namespace corvex::bench
