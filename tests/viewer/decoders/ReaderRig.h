/*
 * Runs the control's ServerMessageReader over its own frame, converter and receive buffer, acting
 * as the reader's handler. Every callback accepts and does nothing, except StreamBroken, which
 * records the reason and returns false. Feed copies bytes in pieces and calls Read after each
 * piece.
 */
#pragma once

#include "viewer/FrameBitmap.h"
#include "viewer/MessageReader.h"
#include "viewer/PixelConverter.h"
#include "viewer/ReceiveBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvex::viewer::test {

// The control's message reader over a frame, fed in pieces; remembers why the stream broke.
class ReaderRig final : public ServerMessageHandler {
public:
    explicit ReaderRig(const PixelFormat& format, int w = 200, int h = 150)
        : frame(w, h), pixels(format) {}

    FrameBitmap frame;
    PixelConverter pixels;
    ReceiveBuffer in;
    // The reader is declared after in and pixels, so both are constructed before it takes them.
    ServerMessageReader reader{in, pixels, *this};
    std::vector<std::string> broken;

    // Feeds the bytes with a read after each piece; false once the stream broke.
    bool Feed(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter than the others.
            const std::size_t n = std::min(piece, bytes.size() - at);
            std::copy_n(bytes.data() + at, n, in.PrepareWrite(n));
            in.Commit(n);
            // Feeding stops at the first failed read, so the remaining bytes are never buffered.
            if (!reader.Read(frame)) {
                return false;
            }
        }
        return true;
    }

    bool MessageStatus(const std::string&) override { return true; }
    bool RectDecoded(int, int, int, int) override { return true; }
    bool DesktopSize(int, int) override { return true; }
    bool CursorShapeChanged(const std::optional<CursorShape>&) override { return true; }
    bool Bell() override { return true; }
    bool ServerCutText(const std::string&) override { return true; }
    bool StreamBroken(const std::string& reason) override {
        // Each reason is appended in order, so a test can check how many times the stream broke
        // and why.
        broken.push_back(reason);
        return false;
    }
};

} // namespace corvex::viewer::test
