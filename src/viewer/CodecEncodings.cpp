/*
 * Maps a codec choice to the list of rectangle encodings to announce, most preferred first, and
 * says whether that choice involves Tight.
 */
#include "viewer/CodecEncodings.h"

#include "viewer/decoders/DecoderSet.h"

namespace corvex::viewer {

std::vector<std::uint32_t> CodecEncodings(TVNCCodec codec) {
    switch (codec) {
    case vncRAW:
        return {EncodingRaw};
    case vncCopyRect:
        return {EncodingCopyRect};
    case vncRRE:
        return {EncodingRRE};
    case vncCoRRE:
        return {EncodingCoRRE};
    case vncZRLE:
        return {EncodingZRLE};
    case vncTight:
        return {EncodingTight};
    case vncAuto:
        // vncAuto offers Tight first and then every other encoding as a fallback, ending with Raw.
        return {EncodingTight, EncodingZRLE, EncodingHextile, EncodingCopyRect,
                EncodingCoRRE, EncodingRRE,  EncodingRaw};
    case vncHextile:
        break;
    }
    // Any codec without a case of its own, vncHextile included, gets Hextile alone.
    return {EncodingHextile};
}

// Only vncTight and vncAuto put Tight into the list.
bool UsesTight(TVNCCodec codec) {
    return codec == vncTight || codec == vncAuto;
}

} // namespace corvex::viewer
