/*
 * Builds each client-to-server RFB message in one buffer of its exact length and hands it to the
 * send callback in a single call. Each public method first works out the byte count, then fills
 * the fields in wire order through a WireWriter. Session messages go through the Write overload
 * that puts the type byte first, and extended clipboard messages go through WriteClipboard, which
 * adds the negated length and the flags. Update requests and continuous-update control share one
 * layout in FlagAndArea. Apart from the callback, nothing is kept between calls.
 */
#include "viewer/ClientMessageWriter.h"

#include "viewer/WireWriter.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

namespace corvex::viewer {

namespace {

// The version answers. 3.3 ends in a zero byte instead of a line feed, as this viewer has
// always sent it; 3.7 and 3.8 end in the line feed those servers check for.
constexpr std::size_t VersionReplySize = 12;
constexpr std::string_view VersionReply33{"RFB 003.003\0", VersionReplySize};
constexpr std::string_view VersionReply37{"RFB 003.007\n", VersionReplySize};
constexpr std::string_view VersionReply38{"RFB 003.008\n", VersionReplySize};

// Every value not matched below, V3_3 included, falls through to the 3.3 answer.
std::string_view VersionReply(RfbVersion version) {
    switch (version) {
    case RfbVersion::V3_7:
        return VersionReply37;
    case RfbVersion::V3_8:
        return VersionReply38;
    case RfbVersion::V3_3:
        break;
    }
    return VersionReply33;
}

constexpr std::uint8_t VeNCryptMajor = 0;
constexpr std::uint8_t VeNCryptMinor = 2;
constexpr std::size_t U32Size = 4;

// The type byte, three padding bytes, then the pixel format's own wire bytes.
constexpr std::size_t SetPixelFormatSize = 4 + PixelFormat::WireSize;
constexpr std::size_t SetEncodingsHeaderSize = 4;
constexpr std::size_t EncodingSize = 4;
// Type, flag, then four 16-bit fields: 1 + 1 + 8 = 10.
constexpr std::size_t FlagAndAreaSize = 10;
// Type, down flag, two padding bytes and a 32-bit keysym: 1 + 1 + 2 + 4 = 8.
constexpr std::size_t KeyEventSize = 8;
// Type, subtype, 16-bit down flag, keysym and scan code: 1 + 1 + 2 + 4 + 4 = 12.
constexpr std::size_t ExtendedKeyEventSize = 12;
constexpr std::uint8_t ExtendedKeyEventSubtype = 0;
// Type, button mask, then 16-bit x and y: 1 + 1 + 2 + 2 = 6.
constexpr std::size_t PointerEventSize = 6;
// Type, three padding bytes and the 32-bit length, before the text itself.
constexpr std::size_t ClientCutTextHeaderSize = 8;
constexpr std::size_t ClipboardFlagsSize = 4;
// Type, padding, width, height, screen count and padding: 1 + 1 + 2 + 2 + 1 + 1 = 8.
constexpr std::size_t SetDesktopSizeHeaderSize = 8;
// Per screen, a 32-bit id, four 16-bit fields and 32-bit flags: 4 + 8 + 4 = 16.
constexpr std::size_t ScreenSize = 16;
// The screen count goes out in a single byte.
constexpr std::size_t MaxScreens = 255;
// Type, three padding bytes, 32-bit flags and a one-byte payload length: 1 + 3 + 4 + 1 = 9.
constexpr std::size_t FenceHeaderSize = 9;

// The two padding bytes of a key event go out as 1 1, as this viewer has always sent them.
constexpr std::uint8_t KeyEventPadding[] = {1, 1};

// Clamps the position into the 16-bit wire range, so -3 goes out as 0 and 70000 as 65535.
std::uint16_t WirePosition(int position) {
    return static_cast<std::uint16_t>(std::clamp(position, 0, 0xFFFF));
}

} // namespace

// The buffer starts zeroed at exactly `size` bytes, so bytes the lambda leaves alone go out as
// zeros. The result is whatever the send callback returns.
template <class Fields>
bool ClientMessageWriter::Write(std::size_t size, const Fields& write) const {
    std::vector<std::uint8_t> message(size);
    WireWriter fields(message.data(), message.size());
    write(fields);
    return send_(message);
}

// The size a caller passes counts the type byte written here.
template <class Fields>
bool ClientMessageWriter::Write(ClientMessageType type, std::size_t size,
                                const Fields& write) const {
    return Write(size, [&](WireWriter& fields) {
        fields.U8(static_cast<std::uint8_t>(type));
        write(fields);
    });
}

template <class Fields>
bool ClientMessageWriter::WriteClipboard(std::uint32_t flags, std::size_t size,
                                         const Fields& write) const {
    // The body is the 4-byte flags field plus the payload that follows it.
    const std::size_t body = ClipboardFlagsSize + size;
    // The length field holds the body's size negated; a body that it cannot hold is not sent.
    if (body > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return true;
    // Unsigned wrap-around gives the two's-complement negative. A 20-byte body, for example, gives
    // 0xFFFFFFEC, which is -20 as a signed 32-bit value.
    const std::uint32_t length = 0u - static_cast<std::uint32_t>(body);
    return Write(ClientMessageType::ClientCutText, ClientCutTextHeaderSize + body,
                 [&](WireWriter& fields) {
                     fields.Zeros(3);
                     fields.U32(length);
                     fields.U32(flags);
                     write(fields);
                 });
}

// Each version answer is 12 bytes and is sent with no type byte, since it belongs to the
// handshake.
bool ClientMessageWriter::ProtocolVersion(RfbVersion version) const {
    const std::string_view reply = VersionReply(version);
    return Write(reply.size(),
                 [&](WireWriter& fields) { fields.Bytes(reply.data(), reply.size()); });
}

bool ClientMessageWriter::ChosenSecurityType(std::uint8_t type) const {
    return Write(1, [&](WireWriter& fields) { fields.U8(type); });
}

// The response goes out raw, at whatever size the challenge type has.
bool ClientMessageWriter::VncAuthResponse(const VncChallenge& response) const {
    return Write(response.size(),
                 [&](WireWriter& fields) { fields.Bytes(response.data(), response.size()); });
}

bool ClientMessageWriter::ClientInit(bool shareDesktop) const {
    return Write(1, [&](WireWriter& fields) { fields.U8(shareDesktop ? 1 : 0); });
}

bool ClientMessageWriter::VeNCryptVersion() const {
    return Write(2, [](WireWriter& fields) {
        fields.U8(VeNCryptMajor);
        fields.U8(VeNCryptMinor);
    });
}

bool ClientMessageWriter::VeNCryptSubtype(std::uint32_t subtype) const {
    return Write(U32Size, [&](WireWriter& fields) { fields.U32(subtype); });
}

// Both lengths come first, then the bytes. A user "ab" with password "xyz" makes 8 + 2 + 3 = 13
// bytes.
bool ClientMessageWriter::PlainCredentials(std::string_view user, std::string_view password) const {
    const std::size_t size = 2 * U32Size + user.size() + password.size();
    return Write(size, [&](WireWriter& fields) {
        fields.U32(static_cast<std::uint32_t>(user.size()));
        fields.U32(static_cast<std::uint32_t>(password.size()));
        fields.Bytes(user.data(), user.size());
        fields.Bytes(password.data(), password.size());
    });
}

bool ClientMessageWriter::SetPixelFormat(const PixelFormat& format,
                                         const PixelFormat::Padding& padding) const {
    return Write(ClientMessageType::SetPixelFormat, SetPixelFormatSize, [&](WireWriter& fields) {
        fields.Zeros(3);
        format.ToWire(fields, padding);
    });
}

// Four header bytes, then four per encoding, so three encodings make 16 bytes. The count goes out
// as a 16-bit field.
bool ClientMessageWriter::SetEncodings(std::span<const std::uint32_t> encodings) const {
    const std::size_t size = SetEncodingsHeaderSize + EncodingSize * encodings.size();
    return Write(ClientMessageType::SetEncodings, size, [&](WireWriter& fields) {
        fields.Zeros(1);
        fields.U16(static_cast<std::uint16_t>(encodings.size()));
        for (const std::uint32_t encoding : encodings)
            fields.U32(encoding);
    });
}

bool ClientMessageWriter::FramebufferUpdateRequest(bool incremental, std::uint16_t x,
                                                   std::uint16_t y, std::uint16_t width,
                                                   std::uint16_t height) const {
    return FlagAndArea(ClientMessageType::FramebufferUpdateRequest, incremental, x, y, width,
                       height);
}

bool ClientMessageWriter::KeyEvent(std::uint32_t keysym, bool down) const {
    return Write(ClientMessageType::KeyEvent, KeyEventSize, [&](WireWriter& fields) {
        fields.U8(down ? 1 : 0);
        fields.Bytes(KeyEventPadding, sizeof KeyEventPadding);
        fields.U32(keysym);
    });
}

// Sent under the Qemu type with subtype 0. Unlike KeyEvent, the down flag here is 16 bits wide.
bool ClientMessageWriter::ExtendedKeyEvent(std::uint32_t keysym, std::uint32_t scanCode,
                                           bool down) const {
    return Write(ClientMessageType::Qemu, ExtendedKeyEventSize, [&](WireWriter& fields) {
        fields.U8(ExtendedKeyEventSubtype);
        fields.U16(down ? 1 : 0);
        fields.U32(keysym);
        fields.U32(scanCode);
    });
}

bool ClientMessageWriter::PointerEvent(std::uint8_t buttonMask, int x, int y) const {
    return Write(ClientMessageType::PointerEvent, PointerEventSize, [&](WireWriter& fields) {
        fields.U8(buttonMask);
        fields.U16(WirePosition(x));
        fields.U16(WirePosition(y));
    });
}

// The length field is the text's byte count, with no terminator.
bool ClientMessageWriter::ClientCutText(std::string_view latin1) const {
    const std::size_t size = ClientCutTextHeaderSize + latin1.size();
    return Write(ClientMessageType::ClientCutText, size, [&](WireWriter& fields) {
        fields.Zeros(3);
        fields.U32(static_cast<std::uint32_t>(latin1.size()));
        fields.Bytes(latin1.data(), latin1.size());
    });
}

// Four bytes per size follow the flags. Two sizes give a 12-byte body and a length field of
// 0xFFFFFFF4.
bool ClientMessageWriter::ClipboardCaps(std::uint32_t flags,
                                        std::span<const std::uint32_t> maxSizes) const {
    return WriteClipboard(flags, U32Size * maxSizes.size(), [&](WireWriter& fields) {
        for (const std::uint32_t size : maxSizes)
            fields.U32(size);
    });
}

// The data may be empty, in which case only the flags follow the length.
bool ClientMessageWriter::ClipboardAction(std::uint32_t flags,
                                          std::span<const std::uint8_t> data) const {
    return WriteClipboard(flags, data.size(),
                          [&](WireWriter& fields) { fields.Bytes(data.data(), data.size()); });
}

bool ClientMessageWriter::SetDesktopSize(std::uint16_t width, std::uint16_t height,
                                         std::span<const Screen> screens) const {
    // Screens past the 255th are dropped, so the count byte always matches what is written. Two
    // screens make 8 + 32 = 40 bytes.
    const std::span<const Screen> sent = screens.first(std::min(screens.size(), MaxScreens));
    const std::size_t size = SetDesktopSizeHeaderSize + ScreenSize * sent.size();
    return Write(ClientMessageType::SetDesktopSize, size, [&](WireWriter& fields) {
        fields.Zeros(1);
        fields.U16(width);
        fields.U16(height);
        fields.U8(static_cast<std::uint8_t>(sent.size()));
        fields.Zeros(1);
        for (const Screen& screen : sent) {
            fields.U32(screen.id);
            fields.U16(screen.x);
            fields.U16(screen.y);
            fields.U16(screen.width);
            fields.U16(screen.height);
            fields.U32(screen.flags);
        }
    });
}

bool ClientMessageWriter::EnableContinuousUpdates(bool enable, std::uint16_t x, std::uint16_t y,
                                                  std::uint16_t width, std::uint16_t height) const {
    return FlagAndArea(ClientMessageType::EnableContinuousUpdates, enable, x, y, width, height);
}

bool ClientMessageWriter::FlagAndArea(ClientMessageType type, bool flag, std::uint16_t x,
                                      std::uint16_t y, std::uint16_t width,
                                      std::uint16_t height) const {
    return Write(type, FlagAndAreaSize, [&](WireWriter& fields) {
        fields.U8(flag ? 1 : 0);
        fields.U16(x);
        fields.U16(y);
        fields.U16(width);
        fields.U16(height);
    });
}

// The payload is cut to MaxFencePayload, and the length byte carries the cut length so the
// receiver reads exactly the bytes that follow.
bool ClientMessageWriter::SendFence(const Fence& fence) const {
    const std::size_t length = std::min(fence.payload.size(), MaxFencePayload);
    return Write(ClientMessageType::Fence, FenceHeaderSize + length, [&](WireWriter& fields) {
        fields.Zeros(3);
        fields.U32(fence.flags);
        fields.U8(static_cast<std::uint8_t>(length));
        fields.Bytes(fence.payload.data(), length);
    });
}

} // namespace corvex::viewer
