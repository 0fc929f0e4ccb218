#pragma once

#include "viewer/decoders/InflateStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvex::viewer {

class ReceiveBuffer;

// One extended clipboard message from the server, as far as the client uses it.
struct ServerClipboardMessage {
    std::uint32_t flags = 0;
    // Caps: the largest text the server takes unasked (0 when it takes no text).
    std::uint32_t maxText = 0;
    // Provide: the text as sent (UTF-8, up to its zero byte), when it came whole.
    std::optional<std::string> text;
    // A status line when part of the message was skipped; empty otherwise.
    std::string skipped;
};

// Reads the body of an extended clipboard message (what follows its 8-byte header) from the
// receive buffer as it arrives, never holding more than the body's fixed fields and a text of
// at most maxText bytes: the compressed data of a provide is inflated piece by piece, only as
// far as the text goes, and whatever else the message holds is dropped as it streams in.
class ExtendedClipboardReader {
public:
    explicit ExtendedClipboardReader(std::uint32_t maxText) : maxText_(maxText) {}

    // A new message whose body is `length` bytes.
    void Begin(std::uint32_t length);
    // Takes what the buffer holds of the body; true once all of it is taken.
    bool Read(ReceiveBuffer& in);
    // The message, once Read returned true.
    const ServerClipboardMessage& Message() const { return message_; }
    // Inflated bytes held at the moment: never more than the text's size field and maxText.
    std::size_t HeldBytes() const { return inflated_.capacity(); }

private:
    enum class Stage : std::uint8_t { Flags, Sizes, TextSize, Text, Skip };

    bool ReadFlags(ReceiveBuffer& in);
    bool ReadSizes(ReceiveBuffer& in);
    // Inflates at most `wanted` more bytes into inflated_; false while that waits for data.
    bool InflateUpTo(ReceiveBuffer& in, std::size_t wanted);
    bool ReadTextSize(ReceiveBuffer& in);
    bool ReadText(ReceiveBuffer& in);
    // The rest of the body is dropped; a non-empty line says why.
    void SkipRest(std::string why);

    std::uint32_t maxText_;
    ServerClipboardMessage message_;
    Stage stage_ = Stage::Skip;
    std::uint64_t left_ = 0; // body bytes not yet taken from the buffer
    InflateStream zlib_;
    std::vector<std::uint8_t> inflated_; // the text's size field, then the text
    std::uint32_t textSize_ = 0;
};

} // namespace corvex::viewer
