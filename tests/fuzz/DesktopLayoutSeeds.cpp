/*
 * Builds seed streams of ExtendedDesktopSize updates for the fuzzer: a session a following client
 * could meet, and a set of named broken layouts. Each layout is the only rectangle of a
 * framebuffer update. The reason sits where a rectangle's x would be and the status where its y
 * would be, as the hand-built header shows.
 */
#include "DesktopLayoutSeeds.h"

#include "rfb/ServerBytes.h"
#include "viewer/decoders/DecoderSet.h"
#include "wire/ByteWriter.h"

#include <cstdint>

namespace corvex::viewer::fuzz {

namespace {

using support::DesktopLayoutRect;
using support::PutBytes;
using support::RectHeader;
using support::UpdateHeader;
using test::Bytes;

// Reason values: a change made by the server, and an answer to this client's request.
constexpr unsigned ServerChange = 0;
constexpr unsigned ClientRequest = 1;

// One ExtendedDesktopSize rectangle, its count of screens as given (it may say more than
// follow).
Bytes LayoutRect(unsigned reason, unsigned status, unsigned width, unsigned height, unsigned count,
                 std::initializer_list<Screen> screens) {
    return DesktopLayoutRect(reason, status, width, height, count, screens);
}

Bytes OneRectUpdate(const Bytes& rect) {
    Bytes out = UpdateHeader(1);
    PutBytes(out, rect);
    return out;
}

} // namespace

Bytes DesktopLayoutSession() {
    // Two side-by-side 20x20 screens that together make a 40x20 desktop.
    Bytes out = OneRectUpdate(
        LayoutRect(ServerChange, 0, 40, 20, 2, {{7, 0, 0, 20, 20, 1}, {8, 20, 0, 20, 20, 0}}));
    PutBytes(out, OneRectUpdate(LayoutRect(ClientRequest, 0, 48, 24, 1, {{7, 0, 0, 48, 24, 1}})));
    // Statuses 1 to 4 and 9, each with a 65535x0 size and no screen.
    for (const unsigned status : {1u, 2u, 3u, 4u, 9u})
        PutBytes(out, OneRectUpdate(LayoutRect(ClientRequest, status, 65535, 0, 0, {})));
    // An 8x4 CopyRect at 40,20 copying from 0,0; it ends exactly at the bottom-right corner of the
    // 48x24 frame set just before.
    PutBytes(out, UpdateHeader(1));
    PutBytes(out, RectHeader(40, 20, 8, 4, EncodingCopyRect));
    PutBytes(out, {0, 0, 0, 0});
    return out;
}

NamedStreams DesktopLayoutHostileSessions() {
    NamedStreams all;
    all.emplace_back("layout-no-screen", OneRectUpdate(LayoutRect(ServerChange, 0, 30, 30, 0, {})));
    // Built by hand: the count byte says 255 screens, the most one byte holds, and each of the
    // following 16-byte screens lies outside the 16x16 desktop.
    Bytes outside = RectHeader(ServerChange, 0, 16, 16, EncodingExtendedDesktopSize);
    PutBytes(outside, {255, 0, 0, 0});
    for (int i = 0; i < 255; ++i)
        PutBytes(outside, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xF0, 0x00, 0x20, 0x00, 0x20,
                           0xFF, 0xFF, 0xFF, 0xFF});
    all.emplace_back("layout-screens-outside", OneRectUpdate(outside));
    all.emplace_back("layout-zero-size",
                     OneRectUpdate(LayoutRect(ServerChange, 0, 0, 0, 1, {{1, 0, 0, 0, 0, 0}})));
    // Reason 2, which neither named constant covers.
    all.emplace_back("layout-huge-size", OneRectUpdate(LayoutRect(2, 0, 65535, 65535, 1,
                                                                  {{1, 0, 0, 65535, 65535, 0}})));
    // Announces 200 screens but carries one, so the stream ends partway through the layout.
    all.emplace_back("layout-cut-short", OneRectUpdate(LayoutRect(ServerChange, 0, 30, 30, 200,
                                                                  {{1, 0, 0, 30, 30, 0}})));
    return all;
}

} // namespace corvex::viewer::fuzz
