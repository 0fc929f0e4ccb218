#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace corvex::support {

// What a run of server messages held, counted while they are framed.
struct MessageTally {
    std::uint64_t updates = 0;
    std::map<std::string, std::uint64_t> rects;      // by encoding name
    std::map<std::string, std::uint64_t> rectPixels; // by encoding name
    std::map<std::string, std::uint64_t> rectBytes;  // payload after the 12-byte header
    std::uint64_t bells = 0;
    std::uint64_t cutTexts = 0;
    std::uint64_t colourMaps = 0;

    std::uint64_t TotalRectPixels() const;
    void Add(const MessageTally& other);
};

// The length of the whole server message at the front of bytes, without decoding any pixel:
// FramebufferUpdate (Raw, CopyRect, RRE, CoRRE, Hextile, Tight, ZRLE rectangles and
// DesktopSize), SetColourMapEntries, Bell and ServerCutText. Nothing while bytes end inside
// the message; throws std::runtime_error on a message type or rectangle encoding it cannot
// frame. A complete message's counts are added to tally.
std::optional<std::size_t> FrameServerMessage(std::span<const std::uint8_t> bytes,
                                              int bytesPerPixel, MessageTally& tally);

// The length of the longest run of whole messages at the front of bytes, tallied.
std::size_t WholeMessagesLength(std::span<const std::uint8_t> bytes, int bytesPerPixel,
                                MessageTally& tally);

} // namespace corvex::support
