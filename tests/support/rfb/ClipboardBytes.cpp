/*
 * Builds the extended clipboard messages that a scripted server sends, and takes apart those a
 * client sends back. Server messages are ServerCutText frames whose length field holds the two's
 * complement of the byte count of flags plus body, which marks them as extended. A text body is a
 * size-prefixed, zero-terminated string deflated with zlib. ReadClientClipboard reverses this for
 * ClientCutText and inflates a provide of text alone to recover the text.
 */
#include "rfb/ClipboardBytes.h"

#include <zlib.h>

namespace corvex::support {

namespace {

constexpr std::uint32_t ProvideText = clipboard::Provide | clipboard::Text;
constexpr std::size_t HeaderSize = 8;

// Big-endian read of four bytes; callers check that at + 4 lies within bytes.
std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// The whole zlib stream inflated; nothing when it is not one.
std::optional<Bytes> Inflated(std::span<const std::uint8_t> compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    Bytes out;
    // Output is gathered in 64 KiB pieces, and each round appends only what inflate wrote:
    // piece.size() minus avail_out.
    Bytes piece(64 * 1024);
    z.next_in = const_cast<Bytef*>(compressed.data());
    z.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece.begin(), piece.end() - z.avail_out);
    }
    inflateEnd(&z);
    // Any status other than Z_OK ends the loop above, and only Z_STREAM_END means the input held
    // one complete stream.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

Bytes ServerCutTextWithLength(std::uint32_t length, std::span<const std::uint8_t> rest) {
    Bytes out;
    ByteWriter(out).U8(3).U8(0).U16(0).U32(length).Append(rest);
    return out;
}

Bytes ServerClipboard(std::uint32_t flags, std::span<const std::uint8_t> body) {
    Bytes rest;
    ByteWriter(rest).U32(flags).Append(body);
    // 0u minus the size wraps to its two's complement: a 4-byte flags field plus a 4-byte body
    // gives 0xFFFFFFF8, read as -8.
    return ServerCutTextWithLength(0u - static_cast<std::uint32_t>(rest.size()), rest);
}

Bytes ServerClipboardCaps(std::uint32_t flags, std::span<const std::uint32_t> maxSizes) {
    Bytes body;
    for (const std::uint32_t size : maxSizes)
        ByteWriter(body).U32(size);
    return ServerClipboard(flags, body);
}

Bytes Deflated(std::span<const std::uint8_t> plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(size);
    compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()),
              Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

Bytes ProvideTextBody(std::string_view text) {
    Bytes plain;
    // The size field counts the zero byte too: "hi" gives 00 00 00 03 'h' 'i' 00 before deflating.
    ByteWriter(plain).U32(static_cast<std::uint32_t>(text.size() + 1)).Text(text).U8(0);
    return Deflated(plain);
}

Bytes ServerProvidesText(std::string_view text) {
    return ServerClipboard(ProvideText, ProvideTextBody(text));
}

std::optional<ClientClipboardMessage> ReadClientClipboard(std::span<const std::uint8_t> bytes,
                                                          std::size_t& size) {
    // At least the 8-byte header (type 6, padding, length) and the 4-byte flags must be present.
    if (bytes.size() < HeaderSize + 4 || bytes[0] != 6)
        return std::nullopt;
    const std::uint32_t length = U32At(bytes, 4);
    // Only a negative length marks an extended message; a plain ClientCutText is rejected here.
    if ((length & 0x80000000u) == 0)
        return std::nullopt;
    // Back to a positive size: 0xFFFFFFF8 gives 8, which is the flags plus a 4-byte body.
    const std::size_t body = 0u - length;
    if (body < 4 || bytes.size() < HeaderSize + body)
        return std::nullopt;
    size = HeaderSize + body;
    ClientClipboardMessage message;
    message.flags = U32At(bytes, HeaderSize);
    message.body.assign(bytes.begin() + HeaderSize + 4,
                        bytes.begin() + static_cast<std::ptrdiff_t>(size));
    if (message.flags == ProvideText) {
        const std::optional<Bytes> plain = Inflated(message.body);
        // The text is kept only when the inflated size field matches the bytes after it; otherwise
        // text stays empty, while flags and body are still returned.
        if (plain && plain->size() >= 4 && U32At(*plain, 0) == plain->size() - 4)
            message.text = std::string(plain->begin() + 4, plain->end());
    }
    return message;
}

} // namespace corvex::support
