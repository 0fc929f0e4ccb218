// Bytes on the wire: how many bytes a real server sends for one full update of a photo-like
// 1024 x 768 desktop in each encoding (Tight lossless and at every JPEG quality), at 32 and
// at 8 bits per pixel. Xvnc and x11vnc, each on
// a display of its own; the client frames the update without decoding it.

#include "CommandLine.h"
#include "wire/FullUpdate.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace corvex::bench;
using namespace corvex::support;
using corvex::e2e::ChildProcess;
using corvex::e2e::VncServerKind;
using corvex::e2e::VncTestServer;

namespace {

// Sets the row order of the tables. PrintTable looks up "raw" and each encoding in the ratio rows
// with at(), so those names must stay in this list.
const char* const Encodings[] = {
    "raw",      "rre",      "corre",    "hextile",  "zrle",     "tight",    "tight-q9", "tight-q8",
    "tight-q7", "tight-q6", "tight-q5", "tight-q4", "tight-q3", "tight-q2", "tight-q1", "tight-q0"};
// At 8 bits per pixel, true is passed to MeasureFullUpdate.
constexpr int Bpps[] = {32, 8};

// The photo-like desktop on the server's screen, kept there while the object lives.
std::unique_ptr<ChildProcess> ShowPhotoDesktop(const VncTestServer& server,
                                               const std::string& readyFile) {
    auto program = std::make_unique<ChildProcess>(
        std::vector<std::string>{CORVEX_PHOTO_DESKTOP},
        std::vector<std::string>{"DISPLAY=" + server.DisplayName()}, readyFile);
    // Checks the ready file up to 600 times, 50 ms apart, about 30 s in all. It stops early once
    // Poll returns true. Both failures end in the throw.
    for (int i = 0; i < 600; ++i) {
        if (corvex::e2e::ReadFile(readyFile).find("ready") != std::string::npos)
            return program;
        if (program->Poll())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the photo-like desktop did not come up");
}

std::string RectsText(const MessageTally& tally) {
    // Joins name-count pairs in the tally's order, for example "hextile 48, raw 2".
    std::string text;
    for (const auto& [name, count] : tally.rects)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text;
}

// Bytes of one full update by encoding and bits per pixel.
using Sizes = std::map<std::pair<std::string, int>, std::uint64_t>;

// A server that is not installed returns an empty map, so PrintTable prints nothing for it. A
// server that fails to start throws instead.
Sizes MeasureServer(const VncServerKind& kind) {
    if (!kind.available()) {
        std::printf("%s: not installed (needs %s), skipped\n", kind.name, kind.programs);
        return {};
    }
    VncTestServer::Options options;
    options.width = 1024;
    options.height = 768;
    const std::unique_ptr<VncTestServer> server = kind.start(options);
    if (!server->Running())
        throw std::runtime_error(std::string(kind.name) + " did not start");
    const corvex::e2e::TempDir scratch;
    // desktop keeps the photo program alive through both loops. The scratch directory holds its
    // ready file.
    const auto desktop = ShowPhotoDesktop(*server, scratch.Path("photo.out"));
    Sizes sizes;
    for (const int bpp : Bpps) {
        for (const char* encoding : Encodings) {
            const FullUpdate update =
                MeasureFullUpdate(static_cast<std::uint16_t>(server->Port()), encoding, bpp == 8);
            // Every encoding is filled for both bit depths, so the later at() lookups find each
            // key.
            sizes[{encoding, bpp}] = update.bytes;
            std::printf("%-7s %-8s %3d %10llu   %s%s\n", kind.name, encoding, bpp,
                        static_cast<unsigned long long>(update.bytes),
                        RectsText(update.tally).c_str(),
                        update.coversScreen ? "" : "  (NOT the whole screen)");
            std::fflush(stdout);
        }
    }
    return sizes;
}

// Prints "-" when either size is 0, which avoids dividing by zero.
void PrintRatio(std::uint64_t numerator, std::uint64_t denominator) {
    if (numerator > 0 && denominator > 0)
        std::printf(" %7.3f", static_cast<double>(numerator) / static_cast<double>(denominator));
    else
        std::printf(" %7s", "-");
}

void PrintTable(const char* server, const Sizes& sizes) {
    if (sizes.empty())
        return;
    std::printf("\n%s, one full update of the photo-like 1024 x 768 desktop:\n", server);
    std::printf("%-14s | %10s %7s | %10s %7s\n", "encoding", "32 bpp", "/ raw", "8 bpp", "/ raw");
    for (const char* encoding : Encodings) {
        std::printf("%-14s", encoding);
        for (const int bpp : Bpps) {
            const std::uint64_t bytes = sizes.at({encoding, bpp});
            std::printf(" | %10llu", static_cast<unsigned long long>(bytes));
            // Sizes relative to raw at the same depth: 400000 against 3200000 prints 0.125.
            PrintRatio(bytes, sizes.at({"raw", bpp}));
        }
        std::printf("\n");
    }
    const struct {
        const char* label;
        const char* encoding;
        const char* against;
    } ratios[] = {{"zrle / hextile", "zrle", "hextile"},
                  {"tight / zrle", "tight", "zrle"},
                  {"tight-q9/zrle", "tight-q9", "zrle"},
                  {"tight-q5/zrle", "tight-q5", "zrle"},
                  {"tight-q0/zrle", "tight-q0", "zrle"}};
    // Each comparison row pairs an encoding with a reference encoding at each depth; the byte
    // column is left blank.
    for (const auto& [label, encoding, against] : ratios) {
        std::printf("%-14s", label);
        for (const int bpp : Bpps) {
            std::printf(" | %10s", "");
            PrintRatio(sizes.at({encoding, bpp}), sizes.at({against, bpp}));
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    // No options are defined, so only the usage text applies.
    ParseOptions(argc, argv, "", {});
    try {
        std::printf("%-7s %-8s %3s %10s   %s\n", "server", "encoding", "bpp", "bytes",
                    "rectangles sent");
        // The servers are measured one after the other. The tables are printed after both, and an
        // exception from either skips them.
        const Sizes xvnc = MeasureServer(corvex::e2e::XvncKind);
        const Sizes x11vnc = MeasureServer(corvex::e2e::X11vncKind);
        PrintTable("Xvnc", xvnc);
        PrintTable("x11vnc", x11vnc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
