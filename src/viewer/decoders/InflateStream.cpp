#include "viewer/decoders/InflateStream.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace corvex::viewer {

namespace {
constexpr std::size_t MaxPiece = std::numeric_limits<uInt>::max();
}

InflateStream::InflateStream() = default;
InflateStream::~InflateStream() = default;

void InflateStream::End::operator()(z_stream_s* stream) const {
    inflateEnd(stream);
    delete stream;
}

void InflateStream::Reset() {
    stream_.reset();
}

InflateStream::Result InflateStream::Inflate(const std::uint8_t* in, std::size_t inSize,
                                             std::uint8_t* out, std::size_t outSize) {
    if (!stream_) {
        auto stream = std::make_unique<z_stream_s>();
        if (inflateInit(stream.get()) != Z_OK) {
            return {0, 0, true};
        }
        stream_.reset(stream.release());
    }
    z_stream_s& z = *stream_;
    const auto inPiece = static_cast<uInt>(std::min(inSize, MaxPiece));
    const auto outPiece = static_cast<uInt>(std::min(outSize, MaxPiece));
    z.next_in = const_cast<Bytef*>(in); // zlib does not write through it
    z.avail_in = inPiece;
    z.next_out = out;
    z.avail_out = outPiece;
    const int status = inflate(&z, Z_SYNC_FLUSH);
    Result result{inPiece - z.avail_in, outPiece - z.avail_out, false};
    // Z_BUF_ERROR only says that no progress was possible; Z_STREAM_END leaves the input
    // after the end untouched, which the caller sees as bytes not taken.
    result.failed = status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END;
    return result;
}

} // namespace corvex::viewer
