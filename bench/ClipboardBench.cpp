// A 1 MB clipboard text each way through the viewer control, in the extended clipboard's
// form (UTF-8, deflated) beside the Latin-1 cut text: the time from the first byte sent to
// the text taken on the other side, and the bytes on the wire. The control runs its real
// path (loopback socket, 256-byte reads, the message reader; its clipboard check) against a
// scripted server on the same thread; medians of the runs.

#include "CommandLine.h"
#include "rfb/ClipboardBytes.h"
#include "rfb/ScriptedSession.h"
#include "viewer/clipboard/ClipboardText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace corvex;
using namespace corvex::viewer::test;
using Clock = std::chrono::steady_clock;

namespace {

using namespace support::clipboard;

// About 10^6 bytes of UTF-8 that compresses about as prose does: lines of words drawn by a
// fixed pseudo-random sequence, numbers, a euro sign, Japanese and an emoji, LF ends.
std::string MegabyteOfText() {
    const char* words[] = {"clipboard",
                           "viewer",
                           "server",
                           "the",
                           "text",
                           "of",
                           "a",
                           "line",
                           "remote",
                           "desktop",
                           "copied",
                           "pasted",
                           "window",
                           "key",
                           "mouse",
                           "frame",
                           "size",
                           "\xE2\x82\xAC",
                           "\xE6\x97\xA5\xE6\x9C\xAC",
                           "\xF0\x9F\x98\x80",
                           "caf\xC3\xA9",
                           "na\xC3\xAFve"};
    constexpr unsigned WordCount = sizeof words / sizeof words[0];
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    std::string text;
    while (text.size() < 1000 * 1000) {
        const unsigned length = 4 + next() % 12;
        for (unsigned w = 0; w < length; ++w) {
            text += next() % 5 == 0 ? std::to_string(next() % 100000) : words[next() % WordCount];
            text += w + 1 < length ? " " : "\n";
        }
    }
    return text;
}

// Says what did not happen; false.
bool Failed(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Row {
    const char* name;
    std::vector<double> seconds;
    std::size_t wireBytes = 0;
};

// A running session; with `extended`, the server's caps take text of up to 4 MiB unasked.
bool Start(ScriptedSession& s, bool extended) {
    s.viewer.SetExtendedClipboard(extended);
    if (!s.StartRunning(16, 16, Format32()))
        return Failed("the session did not start");
    if (!extended)
        return true;
    const std::vector<std::uint32_t> sizes = {4u * 1024 * 1024};
    const std::size_t before = s.SentSinceStart().size();
    if (!s.Deliver(
            support::ServerClipboardCaps(Caps | Request | Peek | Notify | Provide | Text, sizes)) ||
        !PumpUntil([&] { return s.SentSinceStart().size() > before; }))
        return Failed("the caps were not answered");
    return true;
}

// Server to viewer: the message written whole, until the host holds the text.
bool ServerToViewer(bool extended, const std::string& utf8, Row& row) {
    ScriptedSession s;
    if (!Start(s, extended))
        return false;
    Bytes message;
    std::string expected = utf8;
    if (extended) {
        message = support::ServerProvidesText(viewer::WithCrLfLineEnds(utf8));
    } else {
        const std::string latin1 = viewer::Utf8ToLatin1(utf8);
        message = {3, 0, 0, 0};
        PutU32(message, static_cast<std::uint32_t>(latin1.size()));
        message.insert(message.end(), latin1.begin(), latin1.end());
        expected = viewer::Latin1ToUtf8(latin1);
    }
    const Clock::time_point start = Clock::now();
    if (!s.peer.Write(message) || !PumpUntil([&] { return s.host.clipboard == expected; }))
        return Failed("the text did not reach the host");
    row.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    row.wireBytes = message.size();
    return true;
}

// Viewer to server: the clipboard check, until the server has the whole message.
bool ViewerToServer(bool extended, const std::string& utf8, Row& row) {
    ScriptedSession s;
    if (!Start(s, extended))
        return false;
    const std::size_t before = s.peer.Received().size();
    s.host.clipboard = utf8;
    const Clock::time_point start = Clock::now();
    if (!s.viewer.CheckLocalClipboard())
        return Failed("the session ended");
    // The whole message is there once the bytes its header counts have arrived; the length is
    // negative for the extended clipboard.
    std::size_t size = 0;
    const bool whole = PumpUntil([&] {
        const std::span<const std::uint8_t> message = std::span(s.peer.Received()).subspan(before);
        if (message.size() < 8)
            return false;
        const std::uint32_t length = std::uint32_t{message[4]} << 24 |
                                     std::uint32_t{message[5]} << 16 |
                                     std::uint32_t{message[6]} << 8 | message[7];
        size = 8 + (extended ? 0u - length : length);
        return message.size() >= size;
    });
    if (!whole)
        return Failed("the text did not reach the server");
    row.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    const std::span<const std::uint8_t> message = std::span(s.peer.Received()).subspan(before);
    std::size_t read = 0;
    const auto provided = support::ReadClientClipboard(message, read);
    if (extended && (!provided || provided->text != viewer::WithCrLfLineEnds(utf8) + '\0'))
        return Failed("the server did not get the text");
    row.wireBytes = size;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    bench::ParseOptions(argc, argv, "[--runs N]",
                        {{"--runs", [&](const char* v) { runs = bench::AtLeastOne(v); }}});
    const std::string text = MegabyteOfText();
    Row rows[] = {{"server->viewer extended", {}},
                  {"server->viewer latin-1", {}},
                  {"viewer->server extended", {}},
                  {"viewer->server latin-1", {}}};
    for (int run = 0; run < runs; ++run) {
        if (!ServerToViewer(true, text, rows[0]) || !ServerToViewer(false, text, rows[1]) ||
            !ViewerToServer(true, text, rows[2]) || !ViewerToServer(false, text, rows[3])) {
            return 1;
        }
    }
    std::printf("text: %zu bytes of UTF-8 (%zu characters in Latin-1 form), %d runs, medians\n",
                text.size(), viewer::Utf8ToLatin1(text).size(), runs);
    std::printf("%-26s %12s %12s\n", "direction and form", "ms", "wire bytes");
    for (const Row& row : rows)
        std::printf("%-26s %12.2f %12zu\n", row.name, Median(row.seconds) * 1000, row.wireBytes);
    for (int pair = 0; pair < 2; ++pair) {
        const Row& extended = rows[2 * pair];
        const Row& latin1 = rows[2 * pair + 1];
        std::printf("%-26s time %.2f  bytes %.3f  (extended / latin-1)\n",
                    pair == 0 ? "server->viewer" : "viewer->server",
                    Median(extended.seconds) / Median(latin1.seconds),
                    static_cast<double>(extended.wireBytes) /
                        static_cast<double>(latin1.wireBytes));
    }
    return 0;
}
