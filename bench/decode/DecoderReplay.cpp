#include "decode/DecoderReplay.h"

#include "product/BitmapFrame.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"
#include "viewer/decoders/DecoderSet.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace corvex::bench {

namespace {

constexpr std::size_t Chunk = 256;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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

// The message loop of the control, cut down to FramebufferUpdate.
class UpdateReader {
public:
    UpdateReader(viewer::ReceiveBuffer& in, viewer::FrameBitmap& frame,
                 const viewer::PixelConverter& pixels)
        : ctx_{in, frame, pixels, status_} {}

    // Takes every step the buffered bytes allow, once the step that waited can be taken.
    void Run() {
        if (ctx_.in.RecvCount() < awaited_)
            return;
        awaited_ = 0;
        while (Step()) {
        }
    }
    bool Idle() const { return state_ == State::MessageType && ctx_.in.RecvCount() == 0; }

private:
    enum class State { MessageType, RectHeader, RectData };

    bool Step() {
        viewer::ReceiveBuffer& in = ctx_.in;
        switch (state_) {
        case State::MessageType: {
            std::uint8_t header[4];
            if (!in.PeekBytes(header, 1))
                return false;
            if (header[0] != 0)
                throw std::runtime_error("server message other than FramebufferUpdate");
            if (!in.ReadBytes(header, sizeof header))
                return false;
            rectsLeft_ = viewer::ReadU16(header + 2);
            state_ = rectsLeft_ > 0 ? State::RectHeader : State::MessageType;
            return true;
        }
        case State::RectHeader: {
            std::uint8_t header[12];
            if (!in.ReadBytes(header, sizeof header))
                return false;
            const viewer::RectHeader rect{viewer::ReadU16(header), viewer::ReadU16(header + 2),
                                          viewer::ReadU16(header + 4), viewer::ReadU16(header + 6),
                                          viewer::ReadU32(header + 8)};
            decoder_ = decoders_.For(rect.encoding);
            if (decoder_ == nullptr)
                throw std::runtime_error("encoding the viewer does not know");
            decoder_->Begin(rect);
            state_ = State::RectData;
            return true;
        }
        case State::RectData:
            if (decoder_->DecodeBuffered(ctx_) == viewer::NeedMoreData) {
                awaited_ = ctx_.awaited;
                return false;
            }
            state_ = --rectsLeft_ > 0 ? State::RectHeader : State::MessageType;
            return true;
        }
        return false;
    }

    std::function<void(const std::string&)> status_ = [](const std::string&) {};
    viewer::DecodeContext ctx_;
    viewer::DecoderSet decoders_;
    viewer::RectDecoder* decoder_ = nullptr;
    State state_ = State::MessageType;
    int rectsLeft_ = 0;
    std::uint64_t awaited_ = 0;
};

} // namespace

DecoderRun ReplayThroughDecoders(const Stream& stream) {
    viewer::FrameBitmap frame(stream.width, stream.height);
    const viewer::PixelConverter pixels(ViewerFormat(stream.format));
    viewer::ReceiveBuffer in;
    UpdateReader reader(in, frame, pixels);
    DecoderRun run;
    const double start = ThreadCpuSeconds();
    for (std::size_t at = 0; at < stream.bytes.size(); at += Chunk) {
        const std::size_t n = std::min(Chunk, stream.bytes.size() - at);
        std::copy_n(stream.bytes.data() + at, n, in.PrepareWrite(n));
        in.Commit(n);
        reader.Run();
    }
    run.cpuSeconds = ThreadCpuSeconds() - start;
    if (!reader.Idle())
        throw std::runtime_error("the stream ends inside a message");
    run.frame = RgbFrameOf(frame);
    return run;
}

} // namespace corvex::bench
