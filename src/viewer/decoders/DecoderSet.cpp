/*
 * Maps a rectangle's encoding number to this set's decoder for it. Each call returns the same
 * member object for an encoding, so its state carries over. Pseudo-encodings and unknown numbers
 * give nullptr.
 */
#include "viewer/decoders/DecoderSet.h"

namespace corvex::viewer {

RectDecoder* DecoderSet::For(std::uint32_t encoding) {
    switch (encoding) {
    case EncodingRaw:
        return &raw_;
    case EncodingCopyRect:
        return &copyRect_;
    case EncodingRRE:
        return &rre_;
    case EncodingCoRRE:
        return &coRre_;
    case EncodingHextile:
        return &hextile_;
    case EncodingZRLE:
        return &zrle_;
    case EncodingTight:
        return &tight_;
    default:
        return nullptr;
    }
}

} // namespace corvex::viewer
