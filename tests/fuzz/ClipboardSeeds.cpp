/*
 * Builds server byte streams that seed the fuzzer for the extended clipboard: one session that
 * uses every action, and a set of named hostile messages. Deflated payloads hold a four-byte size
 * followed by that many bytes, as a provide carries them. Every stream ends with an update header,
 * so the viewer's reading after the clipboard message is exercised too.
 */
#include "ClipboardSeeds.h"

#include "rfb/ClipboardBytes.h"
#include "rfb/ScriptedSession.h"

#include <vector>

namespace corvex::viewer::fuzz {

namespace {

using support::Deflated;
using support::ServerClipboard;
using test::Bytes;
using test::PutBytes;
using test::PutU32;

using namespace support::clipboard;

// A provide of the given formats, Text unless others are named, with the plain bytes deflated.
Bytes ProvideOf(const Bytes& plain, std::uint32_t formats = Text) {
    return ServerClipboard(Provide | formats, Deflated(plain));
}

// The size field and the bytes, as a provide deflates them.
Bytes Sized(std::uint32_t size, const Bytes& bytes) {
    Bytes out;
    PutU32(out, size);
    PutBytes(out, bytes);
    return out;
}

// Appends a framebuffer update header with zero rectangles.
Bytes ThenAnUpdate(Bytes stream) {
    PutBytes(stream, test::UpdateHeader(0));
    return stream;
}

} // namespace

Bytes ClipboardSession() {
    const std::vector<std::uint32_t> sizes = {1024, 0};
    Bytes out =
        support::ServerClipboardCaps(Caps | Request | Peek | Notify | Provide | Text | Html, sizes);
    PutBytes(out, ServerClipboard(Peek));
    PutBytes(out, ServerClipboard(Request | Text));
    PutBytes(out, ServerClipboard(Notify | Text | Html));
    PutBytes(out, support::ServerProvidesText(
                      "\xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC\r\n\xF0\x9F\x98\x80"));
    // Two formats in one provide; each size counts its closing NUL, so "ab" with its NUL is 3.
    Bytes both = Sized(3, {'a', 'b', 0});
    PutBytes(both, Sized(5, {'<', 'b', '/', '>', 0}));
    PutBytes(out, ProvideOf(both, Text | Html));
    // An HTML provide sent after caps and earlier messages, holding a single character and its
    // NUL.
    PutBytes(out, ProvideOf(Sized(2, {'x', 0}), Html));
    PutBytes(out, {3, 0, 0, 0, 0, 0, 0, 2, 'l', 0xE9});
    return ThenAnUpdate(out);
}

NamedStreams ClipboardHostileSessions() {
    // A size of 0xFFFFFFFF followed by zeros up to 8 MiB, which deflate to a small stream.
    Bytes bomb = Sized(0xFFFFFFFF, {});
    bomb.resize(8 * 1024 * 1024);
    // Announces 4 MiB, followed by zeros up to 8 MiB after the size field.
    Bytes bombInLimit = Sized(4 * 1024 * 1024, {});
    bombInLimit.resize(8 * 1024 * 1024);
    // A valid deflate stream cut in half.
    Bytes half = Deflated(Sized(200, Bytes(200, 'z')));
    half.resize(half.size() / 2);
    // A complete stream followed by 16 extra bytes.
    Bytes trailing = Deflated(Sized(2, {'o', 0}));
    trailing.insert(trailing.end(), 16, 0xA5);
    NamedStreams all = {
        {"clipboard-length-minus-one", support::ServerCutTextWithLength(0xFFFFFFFF, Bytes{0x10})},
        {"clipboard-length-most-negative",
         support::ServerCutTextWithLength(0x80000000, Bytes(64, 0x10))},
        {"clipboard-caps-cut-short",
         support::ServerCutTextWithLength(0xFFFFFFF9, Bytes{0x01, 0, 0, 0x07, 0, 0, 1})},
        {"clipboard-not-zlib", ServerClipboard(Provide | Text, Bytes(32, 0x55))},
        {"clipboard-size-past-the-data", ProvideOf(Sized(1000, {'s', 'h', 'o', 'r', 't'}))},
        {"clipboard-stream-cut-short", ServerClipboard(Provide | Text, half)},
        {"clipboard-no-stream", ServerClipboard(Provide | Text)},
        {"clipboard-bomb", ProvideOf(bomb)},
        {"clipboard-bomb-in-limit", ProvideOf(bombInLimit)},
        {"clipboard-after-the-stream", ServerClipboard(Provide | Text, trailing)},
        {"clipboard-reserved-bits", ServerClipboard(0xE0FFFFFE, Bytes(40, 0x01))},
    };
    // Each hostile message is followed by an update as well.
    for (auto& [name, stream] : all)
        stream = ThenAnUpdate(stream);
    return all;
}

} // namespace corvex::viewer::fuzz
