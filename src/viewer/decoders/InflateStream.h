#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct z_stream_s;

namespace corvex::viewer {

// One zlib stream that is inflated piece by piece, into output buffers of any size. The
// stream's state (its dictionary and any block in progress) lasts until Reset.
class InflateStream {
public:
    InflateStream();
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // What one call did.
    struct Result {
        std::size_t consumed = 0; // input bytes taken
        std::size_t produced = 0; // output bytes written
        bool failed = false;      // the data is not a zlib stream; nothing more can be inflated
    };

    // Inflates as much of the input as fits into the output.
    Result Inflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                   std::size_t outSize);
    // Starts a new stream.
    void Reset();

private:
    struct End {
        void operator()(z_stream_s* stream) const;
    };
    std::unique_ptr<z_stream_s, End> stream_; // made at the first Inflate
};

} // namespace corvex::viewer
