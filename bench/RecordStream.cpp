// Records a VNC server's stream on 127.0.0.1 as the viewer would receive it: one announced
// encoding, optionally the 8-bit 3-3-2 pixel format, a full-frame update request every 20 ms
// (incremental after the first). Writes OUT/LABEL.rfb.xz (every byte after ServerInit and the
// desktop name, cut at a message boundary) and OUT/LABEL.json.

#include "CommandLine.h"
#include "record/RfbSession.h"
#include "record/StreamDescription.h"
#include "streams/Stream.h"
#include "streams/XzFile.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace corvex::bench;
using namespace corvex::support;

namespace {

// seconds bounds the request loop and drainSeconds the extra reception after it; ReadOptions
// rejects a port of 0 or less and an empty label.
struct Options {
    int port = 0;
    std::string encoding;
    bool eightBit = false;
    double seconds = 5;
    double drainSeconds = 1;
    std::string label;
    std::string out = ".";
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    // std::stoi and std::stod throw on text that is not a number, and the throw reaches main's
    // catch as an error. --bpp selects 8 bits only for exactly "8"; any other value keeps the
    // server's format.
    ParseOptions(argc, argv,
                 "--port N --encoding NAME --label NAME [--bpp 32|8] [--seconds S] "
                 "[--drain S] [--out DIR]",
                 {{"--port", [&](const char* v) { options.port = std::stoi(v); }},
                  {"--encoding", [&](const char* v) { options.encoding = v; }},
                  {"--bpp", [&](const char* v) { options.eightBit = std::string(v) == "8"; }},
                  {"--seconds", [&](const char* v) { options.seconds = std::stod(v); }},
                  {"--drain", [&](const char* v) { options.drainSeconds = std::stod(v); }},
                  {"--label", [&](const char* v) { options.label = v; }},
                  {"--out", [&](const char* v) { options.out = v; }}});
    // A negative EncodingNumber is taken here as an encoding name that is not known.
    if (options.port <= 0 || EncodingNumber(options.encoding) < 0 || options.label.empty())
        throw std::invalid_argument("a port, a known encoding and a label are needed");
    return options;
}

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// With requests every 20 ms, the default 5 seconds sends at most 250 of them (at 0, 20, … 4980
// ms).
constexpr auto RequestInterval = std::chrono::milliseconds(20);

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ReadOptions(argc, argv);
        // The server's version, name, size and format are copied into the description before the
        // client sends any message of its own.
        RfbSession session(static_cast<std::uint16_t>(options.port));
        StreamDescription d;
        d.label = options.label;
        d.serverVersion = session.ServerVersion();
        d.serverName = session.DesktopName();
        d.width = session.Width();
        d.height = session.Height();
        d.serverPixelFormat = session.ServerFormat();
        // With 8 bits the description records both the server's format and the 3-3-2 one asked
        // for; otherwise the two are equal.
        d.pixelFormat = options.eightBit ? StreamFormat::EightBit332() : session.ServerFormat();
        d.setPixelFormatSent = options.eightBit;
        d.encoding = options.encoding;
        d.requestInterval = Seconds(RequestInterval).count();
        // SetPixelFormat goes out before SetEncodings and before the first update request, so
        // every recorded update uses the chosen format.
        if (options.eightBit)
            session.SetPixelFormat(d.pixelFormat);
        session.SetEncodings({EncodingNumber(options.encoding)});

        std::vector<std::uint8_t> bytes;
        bool open = true;
        const Clock::time_point start = Clock::now();
        const Clock::time_point end =
            start + std::chrono::duration_cast<Clock::duration>(Seconds(options.seconds));
        // Requests follow a fixed schedule counted from start, not from when the previous
        // reception ended; the loop stops at end or as soon as the connection closes.
        for (Clock::time_point next = start; open && next < end; next += RequestInterval) {
            // Only the first request is full, because requestsSent is 0 only on the first pass;
            // every later one is incremental.
            session.RequestUpdate(d.requestsSent > 0);
            ++d.requestsSent;
            // Reception runs until the next slot's deadline and appends to bytes; a false result
            // marks the connection closed.
            open = session.ReceiveUntil(next + RequestInterval, bytes);
        }
        const Clock::time_point drainStart = Clock::now();
        // The drain collects replies to the last requests, and is skipped when the server has
        // already closed.
        if (open)
            session.ReceiveUntil(drainStart + std::chrono::duration_cast<Clock::duration>(
                                                  Seconds(options.drainSeconds)),
                                 bytes);
        // seconds covers the request phase up to the start of the drain; drainSeconds covers the
        // drain alone.
        d.seconds = Seconds(drainStart - start).count();
        d.drainSeconds = Seconds(Clock::now() - drainStart).count();

        // The recording is cut at the end of the last whole message, parsed with the bytes per
        // pixel of the format in use, so a message cut off by a deadline does not end the file;
        // the tally counts only what stays.
        const std::size_t whole =
            WholeMessagesLength(bytes, d.pixelFormat.BytesPerPixel(), d.tally);
        bytes.resize(whole);
        d.bytes = whole;
        const std::string base = options.out + "/" + options.label;
        WriteXzFile(base + ".rfb.xz", bytes);
        // The JSON description is written beside the byte file under the same base name.
        std::ofstream(base + ".json") << StreamJson(d);
        std::printf("%s: %zu bytes, %llu updates, %llu rectangle pixels\n", options.label.c_str(),
                    whole, static_cast<unsigned long long>(d.tally.updates),
                    static_cast<unsigned long long>(d.tally.TotalRectPixels()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
