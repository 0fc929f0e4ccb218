#pragma once

#include "viewer/decoders/CopyRectDecoder.h"
#include "viewer/decoders/HextileDecoder.h"
#include "viewer/decoders/RawDecoder.h"
#include "viewer/decoders/RreDecoder.h"
#include "viewer/decoders/TightDecoder.h"
#include "viewer/decoders/ZrleDecoder.h"

#include <cstdint>

namespace corvex::viewer {

// Encoding numbers on the wire.
enum RectEncodingType : std::uint32_t {
    EncodingRaw = 0,
    EncodingCopyRect = 1,
    EncodingRRE = 2,
    EncodingCoRRE = 4,
    EncodingHextile = 5,
    EncodingTight = 7,
    EncodingZRLE = 16,
    // Pseudo-encoding -223: the rectangle's width and height are the desktop's new size.
    EncodingDesktopSize = 0xFFFFFF21,
    // Pseudo-encoding -308: the desktop's size and screens, and the answers to SetDesktopSize.
    EncodingExtendedDesktopSize = 0xFFFFFECC,
    // Pseudo-encoding -239: the pointer's shape, drawn by the client.
    EncodingCursor = 0xFFFFFF11,
    // Pseudo-encodings -32 to -23: JPEG quality 0 to 9 for Tight; without one, no JPEG.
    EncodingQualityLevel0 = 0xFFFFFFE0,
    // Pseudo-encodings -256 to -247: compression level 0 to 9.
    EncodingCompressLevel0 = 0xFFFFFF00,
    // Pseudo-encoding 0xC0A1E5CE: clipboard messages in UTF-8 with formats and actions.
    EncodingExtendedClipboard = 0xC0A1E5CE,
    // Pseudo-encoding -258: keys may go with their scan codes; an empty rectangle of it says
    // the server wants them so.
    EncodingExtendedKeyEvent = 0xFFFFFEFE,
    // Pseudo-encoding -312: the client answers the server's fences.
    EncodingFence = 0xFFFFFEC8,
    // Pseudo-encoding -313: the server may send updates as the screen changes, unasked.
    EncodingContinuousUpdates = 0xFFFFFEC7,
};

// One decoder of each encoding, for the life of a session's control (the Hextile colours
// persist across rectangles, the ZRLE and Tight zlib streams across the rectangles of a
// session).
class DecoderSet {
public:
    // The decoder for an encoding number, or nullptr when the encoding is not known.
    RectDecoder* For(std::uint32_t encoding);
    // A new session begins: state that belongs to the server's stream starts afresh.
    void StartSession() {
        zrle_.ResetStream();
        tight_.ResetStreams();
    }

private:
    RawDecoder raw_;
    CopyRectDecoder copyRect_;
    RreDecoder rre_{RreDecoder::Layout::RRE};
    RreDecoder coRre_{RreDecoder::Layout::CoRRE};
    HextileDecoder hextile_;
    ZrleDecoder zrle_;
    TightDecoder tight_;
};

} // namespace corvex::viewer
