/*
 * Feeds a recorded server stream to the viewer's reader in chunks of a chosen size and exposes the
 * resulting frame. ViewerFormat and ViewerCodec translate a stream's description into the viewer's
 * types.
 */
#include "streams/ReaderReplay.h"

#include "launch/CodecNames.h"
#include "streams/BitmapFrame.h"

#include <algorithm>
#include <stdexcept>

namespace corvex::support {

// Copies the pixel format field by field, without any conversion.
viewer::PixelFormat ViewerFormat(const StreamFormat& format) {
    viewer::PixelFormat pf;
    pf.bitsPerPixel = format.bitsPerPixel;
    pf.depth = format.depth;
    pf.bigEndian = format.bigEndian;
    pf.trueColour = format.trueColour;
    pf.redMax = format.redMax;
    pf.greenMax = format.greenMax;
    pf.blueMax = format.blueMax;
    pf.redShift = format.redShift;
    pf.greenShift = format.greenShift;
    pf.blueShift = format.blueShift;
    return pf;
}

viewer::TVNCCodec ViewerCodec(const std::string& encoding) {
    if (const auto codec = launch::CodecFromName(encoding))
        return *codec;
    // An encoding name with no matching codec throws instead of falling back to some default.
    throw std::invalid_argument("the viewer has no codec for " + encoding);
}

ReaderReplay::ReaderReplay(int width, int height, const viewer::PixelFormat& format)
    : frame_(width, height), pixels_(format) {}

bool ReaderReplay::Feed(std::span<const std::uint8_t> bytes, std::size_t chunk) {
    // Each chunk is committed to the input buffer and the reader runs after it, so messages split
    // across chunks exercise resumption. For example, 10 bytes with a chunk of 4 go in as 4, 4 and
    // 2.
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        std::copy_n(bytes.data() + at, n, in_.PrepareWrite(n));
        in_.Commit(n);
        // A failed read stops feeding at once, and the bytes after that chunk are never passed in.
        if (!reader_.Read(frame_))
            return false;
    }
    return true;
}

bool ReaderReplay::AtMessageBoundary() const {
    // True only when the reader is waiting for a new message type and the input buffer's RecvCount
    // is zero.
    return reader_.MsgState() == viewer::msMessageType && in_.RecvCount() == 0;
}

RgbFrame ReaderReplay::Rgb() const {
    return RgbFrameOf(frame_);
}

} // namespace corvex::support
