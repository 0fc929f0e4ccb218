/*
 * Keeps the inflated bytes of one rectangle between pos_ (the next byte to decode) and end_ (the
 * end of what was inflated). InflateMore appends at end_ and Consume moves pos_ forward. Bytes are
 * moved down to the start of the window only when the room left is less than one piece.
 */
#include "viewer/decoders/InflateWindow.h"

#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

namespace corvex::viewer {

void InflateWindow::Begin(std::uint64_t compressed) {
    // Drops any bytes still waiting from the previous rectangle.
    pos_ = end_ = 0;
    compressedLeft_ = compressed;
    allInflated_ = false;
}

void InflateWindow::Reserve(std::size_t size) {
    if (window_.size() < size) {
        window_.resize(size);
    }
}

void InflateWindow::Consume(std::size_t n) {
    pos_ += n;
    if (pos_ == end_) {
        // Once the window is empty, both positions go back to 0, so the next inflate starts with
        // the full room and no move is needed.
        pos_ = end_ = 0;
    }
}

DecodeStep InflateWindow::InflateMore(DecodeContext& ctx, InflateStream& zlib, std::size_t piece,
                                      const Faults& faults, const char*& fault) {
    ReceiveBuffer& in = ctx.in;
    if (pos_ > 0 && window_.size() - end_ < piece) {
        std::memmove(window_.data(), window_.data() + pos_, Inflated());
        end_ -= pos_;
        pos_ = 0;
    }
    const std::size_t available =
        static_cast<std::size_t>(std::min<std::uint64_t>(in.RecvCount(), compressedLeft_));
    // Waits only while compressed bytes remain. With none left, inflate still runs so it can give
    // out output it is holding back.
    if (available == 0 && compressedLeft_ > 0) {
        ctx.awaited = 1;
        return NeedMoreData;
    }
    const std::size_t room = window_.size() - end_;
    const InflateStream::Result r = zlib.Inflate(in.Data(), available, window_.data() + end_, room);
    // Input that is offered but neither taken nor inflated means the zlib stream ended before the
    // rectangle's compressed bytes did.
    if (r.failed || (available > 0 && r.consumed == 0 && r.produced == 0)) {
        fault = r.failed ? faults.notZlib : faults.pastTheEnd;
        return Broken;
    }
    in.Consume(r.consumed);
    compressedLeft_ -= r.consumed;
    end_ += r.produced;
    // With output room to spare, zlib holds back nothing of the input it has taken.
    allInflated_ = compressedLeft_ == 0 && r.produced < room;
    return Progress;
}

} // namespace corvex::viewer
