#pragma once

// One zlib stream that goes on across a server's rectangles, each piece ended with a flush.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace corvex::viewer::test {

class Deflater {
public:
    explicit Deflater(int level = Z_DEFAULT_COMPRESSION) : level_(level) { Start(); }
    ~Deflater() { deflateEnd(z_.get()); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The next piece of the stream for these bytes, ended with `flush`.
    std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data,
                                      int flush = Z_SYNC_FLUSH) {
        std::vector<std::uint8_t> out;
        z_->next_in = const_cast<Bytef*>(data.data());
        z_->avail_in = static_cast<uInt>(data.size());
        do {
            std::uint8_t chunk[16384];
            z_->next_out = chunk;
            z_->avail_out = sizeof chunk;
            deflate(z_.get(), flush);
            out.insert(out.end(), chunk, chunk + (sizeof chunk - z_->avail_out));
        } while (z_->avail_out == 0);
        return out;
    }

    // Starts a new stream.
    void Reset() {
        deflateEnd(z_.get());
        Start();
    }

private:
    void Start() {
        z_ = std::make_unique<z_stream>();
        if (deflateInit(z_.get(), level_) != Z_OK) {
            throw std::runtime_error("deflateInit failed");
        }
    }

    int level_;
    std::unique_ptr<z_stream> z_;
};

} // namespace corvex::viewer::test
