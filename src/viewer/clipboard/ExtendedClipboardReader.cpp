/*
 * Reads an extended clipboard body as a stage machine. Begin resets all state and records the body
 * length; Read is then called as bytes arrive and runs the current stage's step until none can
 * move on. left_ counts the body bytes not yet consumed and limits every take. A caps message
 * yields the text limit; a text provide is inflated through zlib_ into inflated_, first its 4-byte
 * size and then the text. Every path ends in the Skip stage, which drains what is left of the
 * body, so Begin must come before Read for each message.
 */
#include "viewer/clipboard/ExtendedClipboardReader.h"

#include "viewer/ReceiveBuffer.h"
#include "viewer/WireCursor.h"
#include "viewer/clipboard/ClipboardFlags.h"

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <utility>

namespace corvex::viewer {

namespace {

constexpr std::size_t FieldSize = 4;
// Inflated bytes are taken in pieces of at most this, so a text grows only as it arrives.
constexpr std::size_t InflatePiece = 64 * 1024;

const char* const CorruptData = "Server Clipboard Data Corrupt, Skipped";

} // namespace

void ExtendedClipboardReader::Begin(std::uint32_t length) {
    message_ = {};
    stage_ = Stage::Flags;
    left_ = length;
    zlib_.Reset();
    inflated_.clear();
    textSize_ = 0;
}

bool ExtendedClipboardReader::Read(ReceiveBuffer& in) {
    for (;;) {
        const Stage before = stage_;
        bool stepDone = false;
        switch (stage_) {
        case Stage::Flags:
            stepDone = ReadFlags(in);
            break;
        case Stage::Sizes:
            stepDone = ReadSizes(in);
            break;
        case Stage::TextSize:
            stepDone = ReadTextSize(in);
            break;
        case Stage::Text:
            stepDone = ReadText(in);
            break;
        case Stage::Skip: {
            // Only the body's own bytes are dropped; buffered bytes beyond left_ belong to the
            // next message and stay in the buffer.
            const std::uint64_t dropped = std::min<std::uint64_t>(left_, in.RecvCount());
            in.Consume(static_cast<std::size_t>(dropped));
            left_ -= dropped;
            return left_ == 0;
        }
        }
        // The loop goes on while a step finished or changed stage. A step that returns false after
        // switching to Skip, as a failed inflate does, still lets the loop drain the body.
        if (!stepDone && stage_ == before)
            return false;
    }
}

bool ExtendedClipboardReader::ReadFlags(ReceiveBuffer& in) {
    // A body too short to hold its flags is marked corrupt and dropped, instead of reading into
    // the next message.
    if (left_ < FieldSize) {
        SkipRest(CorruptData);
        return true;
    }
    auto field = in.Take(FieldSize);
    if (!field)
        return false;
    left_ -= FieldSize;
    message_.flags = field->U32();
    // Caps is checked first. A provide without the text bit, and any other action, is dropped with
    // no status line.
    if ((message_.flags & ClipboardCaps) != 0)
        stage_ = Stage::Sizes;
    else if ((message_.flags & ClipboardProvide) != 0 && (message_.flags & ClipboardText) != 0)
        stage_ = Stage::TextSize;
    else
        SkipRest({});
    return true;
}

bool ExtendedClipboardReader::ReadSizes(ReceiveBuffer& in) {
    // One size for each format named, in the order of their bits; text's comes first.
    const std::size_t size = FieldSize * std::popcount(message_.flags & ClipboardFormats);
    if (left_ < size) {
        SkipRest(CorruptData);
        return true;
    }
    auto sizes = in.Take(size);
    if (!sizes)
        return false;
    left_ -= size;
    if ((message_.flags & ClipboardText) != 0)
        message_.maxText = sizes->U32();
    // The sizes of the other formats, and any bytes after them, are not used.
    SkipRest({});
    return true;
}

bool ExtendedClipboardReader::InflateUpTo(ReceiveBuffer& in, std::size_t wanted) {
    while (inflated_.size() < wanted) {
        // Input is capped at left_, so the inflater never reads bytes of the next message.
        const auto available =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, in.RecvCount()));
        // The step waits only while the body still has bytes to come. When left_ is 0, inflate
        // runs on no input, and its zero output below marks the body as ending too soon.
        if (available == 0 && left_ > 0)
            return false;
        const std::size_t had = inflated_.size();
        // The buffer grows by at most InflatePiece per pass. For example, a 100000-byte text is
        // inflated in passes of 65536 and then 34464 bytes.
        inflated_.resize(std::min(wanted, had + InflatePiece));
        const InflateStream::Result result =
            zlib_.Inflate(in.Data(), available, inflated_.data() + had, inflated_.size() - had);
        // The vector is trimmed to what inflate actually wrote, so its size counts only real
        // bytes.
        inflated_.resize(had + result.produced);
        in.Consume(result.consumed);
        left_ -= result.consumed;
        // Nothing more comes out of the body: the data is not zlib, or the stream or the
        // message ended before the text did.
        if (result.failed || (result.consumed == 0 && result.produced == 0)) {
            SkipRest(CorruptData);
            return false;
        }
    }
    return true;
}

bool ExtendedClipboardReader::ReadTextSize(ReceiveBuffer& in) {
    if (!InflateUpTo(in, FieldSize))
        return false;
    // The zlib stream keeps its place across stages. Clearing inflated_ makes the text inflate
    // into it from offset 0.
    textSize_ = ReadU32(inflated_.data());
    inflated_.clear();
    // The size field counts the text's closing zero byte, so the limit applies to that count.
    if (textSize_ > maxText_) {
        SkipRest("Server Clipboard Text Too Long, Skipped:" + std::to_string(textSize_));
        return true;
    }
    stage_ = Stage::Text;
    return true;
}

bool ExtendedClipboardReader::ReadText(ReceiveBuffer& in) {
    if (!InflateUpTo(in, textSize_))
        return false;
    const auto* text = reinterpret_cast<const char*>(inflated_.data());
    const std::string_view whole(text, inflated_.size());
    // The text stops at its first zero byte; when there is none, all inflated bytes are kept.
    message_.text = std::string(whole.substr(0, whole.find('\0')));
    inflated_ = {};
    // Any other formats after the text are not used.
    SkipRest({});
    return true;
}

void ExtendedClipboardReader::SkipRest(std::string why) {
    // An empty reason means the rest is dropped without a status line.
    message_.skipped = std::move(why);
    stage_ = Stage::Skip;
}

} // namespace corvex::viewer
