#pragma once

#include "streams/RgbFrame.h"
#include "streams/Stream.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/MessageReader.h"
#include "viewer/PixelConverter.h"
#include "viewer/PixelFormat.h"
#include "viewer/ReceiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corvex::support {

// The viewer's record of a stream's pixel format.
viewer::PixelFormat ViewerFormat(const StreamFormat& format);
// The viewer's codec for an encoding name, throwing std::invalid_argument for an unknown one.
viewer::TVNCCodec ViewerCodec(const std::string& encoding);

// A running session's reception without a socket or a control: a server's bytes go from
// memory into the control's receive buffer in chunks, as its data events put them there, and
// the viewer's own message reader decodes them into a frame after every chunk.
class ReaderReplay final : private viewer::ServerMessageHandler {
public:
    ReaderReplay(int width, int height, const viewer::PixelFormat& format);
    explicit ReaderReplay(const Stream& stream)
        : ReaderReplay(stream.width, stream.height, ViewerFormat(stream.format)) {}

    // Feeds the bytes in chunks of the given size; false when the reader ended the session
    // (a message it cannot go past).
    bool Feed(std::span<const std::uint8_t> bytes, std::size_t chunk);
    // Whether every byte fed was taken and the reader waits for the next message.
    bool AtMessageBoundary() const;

    const viewer::FrameBitmap& Frame() const { return frame_; }
    RgbFrame Rgb() const;
    std::uint64_t Rectangles() const { return rectangles_; }
    std::uint64_t Updates() const { return reader_.UpdatesCompleted(); }

private:
    bool MessageStatus(const std::string&) override { return true; }
    bool RectDecoded(int, int, int, int) override {
        ++rectangles_;
        return true;
    }
    bool DesktopSize(int width, int height) override {
        frame_ = viewer::FrameBitmap(width, height);
        return true;
    }
    bool CursorShapeChanged(const std::optional<viewer::CursorShape>&) override { return true; }
    bool Bell() override { return true; }
    bool ServerCutText(const std::string&) override { return true; }
    bool StreamBroken(const std::string&) override { return false; }

    viewer::FrameBitmap frame_;
    viewer::ReceiveBuffer in_;
    viewer::PixelConverter pixels_;
    viewer::ServerMessageReader reader_{in_, pixels_, *this};
    std::uint64_t rectangles_ = 0;
};

} // namespace corvex::support
