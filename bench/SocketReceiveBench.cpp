// Loopback receive rate of the socket component, read 256 bytes at a time from its
// OnDataAvailable handler, beside a plain blocking recv loop with a 64 KiB buffer, and the
// same stream through the component's TLS layer; the runs alternate and the medians are
// compared.

#include "CommandLine.h"
#include "Measurement.h"
#include "socket/Receivers.h"

#include <cstdio>
#include <exception>
#include <string>

using namespace corvex::bench;

namespace {

constexpr double Target = 0.5;    // the component's share of the plain loop's rate
constexpr double TlsTarget = 0.8; // the share of its own rate the component keeps through TLS

struct Options {
    int runs = 5;
    std::uint64_t megabytes = 256;
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    ParseOptions(argc, argv, "[--runs N] [--megabytes N]",
                 {{"--runs", [&](const char* v) { options.runs = AtLeastOne(v); }},
                  {"--megabytes", [&](const char* v) {
                       options.megabytes = static_cast<std::uint64_t>(AtLeastOne(v));
                   }}});
    return options;
}

void Record(Measurement& measurement, const ReceiveRun& run) {
    if (run.ok)
        measurement.seconds.push_back(run.time.count());
    else if (measurement.error.empty())
        measurement.error = run.error;
}

double MegabytesPerSecond(const Measurement& measurement, std::uint64_t bytes) {
    const double seconds = measurement.MedianSeconds();
    return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

void PrintRow(const char* name, const Measurement& measurement, std::uint64_t bytes) {
    std::printf("%-44s %9.1f MB/s  (median of %zu runs)%s%s\n", name,
                MegabytesPerSecond(measurement, bytes), measurement.seconds.size(),
                measurement.error.empty() ? "" : "  failed: ", measurement.error.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    const std::uint64_t bytes = options.megabytes * 1000 * 1000;
    Measurement component;
    Measurement plain;
    Measurement tls;
    try {
        for (int run = 0; run < options.runs; ++run) {
            Record(component, ReceiveWithUSocket(bytes));
            Record(plain, ReceiveWithPlainRecv(bytes));
            Record(tls, ReceiveWithUSocket(bytes, Transport::Tls));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Loopback receive, %llu MB per run, %d runs each, alternating\n",
                static_cast<unsigned long long>(options.megabytes), options.runs);
    PrintRow("TUSocket, OnDataAvailable + Receive(256)", component, bytes);
    PrintRow("plain blocking recv, 64 KiB buffer", plain, bytes);
    PrintRow("TUSocket through TLS (anonymous, GnuTLS)", tls, bytes);
    const double plainRate = MegabytesPerSecond(plain, bytes);
    const double ratio = plainRate > 0 ? MegabytesPerSecond(component, bytes) / plainRate : 0;
    std::printf("ratio TUSocket / plain: %.2f  (target >= %.2f: %s)\n", ratio, Target,
                ratio >= Target ? "met" : "MISSED");
    const double componentRate = MegabytesPerSecond(component, bytes);
    const double tlsRatio = componentRate > 0 ? MegabytesPerSecond(tls, bytes) / componentRate : 0;
    std::printf("ratio TLS / TUSocket: %.2f  (target >= %.2f: %s)\n", tlsRatio, TlsTarget,
                tlsRatio >= TlsTarget ? "met" : "MISSED");
    return component.error.empty() && plain.error.empty() && tls.error.empty() ? 0 : 1;
}
