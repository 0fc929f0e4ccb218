/*
 * Measures how a live server encodes one full-screen update. MeasureFullUpdate opens an
 * RfbSession, sets the 8-bit format when asked, announces the encodings and requests a
 * non-incremental update. It then gathers bytes and frames messages from the front until a whole
 * FramebufferUpdate arrives, skipping other messages.
 */
#include "wire/FullUpdate.h"

#include "record/RfbSession.h"
#include "streams/Stream.h"

#include <stdexcept>

namespace corvex::bench {

namespace {

constexpr auto Patience = std::chrono::minutes(1);
// Tight's JPEG quality pseudo-encodings count upwards from this one, so "tight-q5" announces Tight
// together with -32 + 5 = -27.
constexpr int TightQualityLevel0 = -32;

// An encoding's name, or "tight-qN" for Tight with JPEG of quality N (0-9): the numbers to
// announce.
std::vector<int> AnnouncedEncodings(const std::string& encoding) {
    const std::string tightJpeg = "tight-q";
    // A prefix test. A suffix that is not a number makes std::stoi throw.
    if (encoding.rfind(tightJpeg, 0) == 0)
        return {support::EncodingNumber("tight"),
                TightQualityLevel0 + std::stoi(encoding.substr(tightJpeg.size()))};
    return {support::EncodingNumber(encoding)};
}

} // namespace

FullUpdate MeasureFullUpdate(std::uint16_t port, const std::string& encoding, bool eightBit) {
    RfbSession session(port);
    const support::StreamFormat format =
        eightBit ? support::StreamFormat::EightBit332() : session.ServerFormat();
    if (eightBit)
        session.SetPixelFormat(format);
    session.SetEncodings(AnnouncedEncodings(encoding));
    session.RequestUpdate(false);

    const auto deadline = std::chrono::steady_clock::now() + Patience;
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    // Each pass frames the next message at offset at, and a fresh tally keeps only that message's
    // counts.
    for (;;) {
        // Messages other than the update (a bell, a cut text) are framed and passed over.
        support::MessageTally tally;
        const auto length = support::FrameServerMessage(std::span(bytes).subspan(at),
                                                        format.BytesPerPixel(), tally);
        if (length && tally.updates == 1) {
            FullUpdate update{*length, tally, false};
            // The update covers the screen only when its rectangles' pixels add up to width times
            // height, e.g. 1024 x 768 = 786432.
            update.coversScreen = tally.TotalRectPixels() ==
                                  static_cast<std::uint64_t>(session.Width()) * session.Height();
            return update;
        }
        if (length) {
            at += *length;
            continue;
        }
        // Without a whole message yet, more bytes are read for up to 100 ms at a time until the
        // one-minute deadline passes.
        if (std::chrono::steady_clock::now() >= deadline ||
            !session.ReceiveUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100),
                                  bytes))
            throw std::runtime_error("no full update of " + encoding + " from the server");
    }
}

} // namespace corvex::bench
