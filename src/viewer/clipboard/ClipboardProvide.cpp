/*
 * Builds the body of a text-only provide message. A 32-bit size field counting the closing zero
 * byte, the text, and that zero byte are written into one buffer and compressed as a single zlib
 * stream. For example, "hi" gives 7 plain bytes whose size field holds 3.
 */
#include "viewer/clipboard/ClipboardProvide.h"

#include "viewer/WireWriter.h"

#include <zlib.h>

namespace corvex::viewer {

namespace {
constexpr std::size_t SizeField = 4;
}

std::vector<std::uint8_t> ProvidedText(std::string_view text) {
    // The size and the text with its zero byte, one piece for compress2.
    std::vector<std::uint8_t> plain(SizeField + text.size() + 1);
    WireWriter fields(plain.data(), plain.size());
    fields.U32(static_cast<std::uint32_t>(text.size() + 1));
    fields.Bytes(text.data(), text.size());
    fields.Zeros(1);

    // compressBound gives the largest output compress2 can make, so the buffer is big enough for
    // any input; afterwards size holds the real compressed length.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<std::uint8_t> compressed(size);
    // If compression fails, an empty vector comes back instead of a partial stream.
    if (compress2(compressed.data(), &size, plain.data(), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    compressed.resize(size);
    return compressed;
}

} // namespace corvex::viewer
