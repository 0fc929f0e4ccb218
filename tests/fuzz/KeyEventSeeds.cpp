/*
 * Builds updates that mix ExtendedKeyEvent pseudo-rectangles of odd positions and sizes, which
 * carry no data, with one-pixel Raw rectangles. A reader that takes bytes for the pseudo-rectangle
 * falls out of step with the pixel after it.
 */
#include "KeyEventSeeds.h"

#include "rfb/ScriptedSession.h"
#include "viewer/decoders/DecoderSet.h"

namespace corvex::viewer::fuzz {
namespace {

using test::Bytes;
using test::PutBytes;

// One Raw pixel at the top left.
void PutPixel(Bytes& out, int bytesPerPixel) {
    PutBytes(out, test::RectHeader(0, 0, 1, 1, EncodingRaw));
    // The pixel is bytesPerPixel bytes of 0xA5.
    out.insert(out.end(), static_cast<std::size_t>(bytesPerPixel), 0xA5);
}

} // namespace

NamedStreams ScanCodeWordSessions(int bytesPerPixel) {
    struct Size {
        unsigned x, y, w, h;
    };
    // Zero and 0xFFFF values, and a case where 0x8000 + 0x8000 passes 16 bits.
    const Size sizes[] = {
        {0, 0, 0, 0},           {0, 0, 1, 1},           {3, 4, 5, 6},
        {0, 0, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0x8000, 0, 0x8000, 1},
    };
    NamedStreams all;
    // Each size contributes a pseudo-rectangle and a pixel rectangle, so there are 14 rectangles.
    Bytes odd = test::UpdateHeader(2 * std::size(sizes));
    for (const Size& s : sizes) {
        PutBytes(odd, test::RectHeader(s.x, s.y, s.w, s.h, EncodingExtendedKeyEvent));
        PutPixel(odd, bytesPerPixel);
    }
    all.emplace_back("scancodes-odd-sizes", odd);
    // Only the word, again and again, and an update that ends with it.
    Bytes repeated = test::UpdateHeader(300);
    for (int i = 0; i < 300; ++i)
        PutBytes(repeated, test::RectHeader(0, 0, 0, 0, EncodingExtendedKeyEvent));
    // The second update's two rectangles are a pixel and then the pseudo-rectangle, so the stream
    // ends on it.
    PutBytes(repeated, test::UpdateHeader(2));
    PutPixel(repeated, bytesPerPixel);
    PutBytes(repeated, test::RectHeader(1, 1, 0xFFFF, 2, EncodingExtendedKeyEvent));
    all.emplace_back("scancodes-repeated", repeated);
    return all;
}

} // namespace corvex::viewer::fuzz
