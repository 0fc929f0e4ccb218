#pragma once

#include "viewer/Fence.h"
#include "viewer/PixelFormat.h"
#include "viewer/RfbVersion.h"
#include "viewer/ScreenLayout.h"
#include "viewer/auth/VncAuth.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

namespace corvex::viewer {

class WireWriter;

// The type byte that opens each message the client sends once the session runs.
enum class ClientMessageType : std::uint8_t {
    SetPixelFormat = 0,
    SetEncodings = 2,
    FramebufferUpdateRequest = 3,
    KeyEvent = 4,
    PointerEvent = 5,
    ClientCutText = 6,
    Qemu = 255,
    SetDesktopSize = 251,
    EnableContinuousUpdates = 150,
    Fence = 248,
};

// Builds every message the client sends, handshake answers included, and hands each one whole
// to the send callback. Each call returns what the callback returned: whether the session is
// still open. What to send and when is left to the caller.
class ClientMessageWriter {
public:
    using Send = std::function<bool(std::span<const std::uint8_t> message)>;

    explicit ClientMessageWriter(Send send) : send_(std::move(send)) {}

    // The handshake: the version answered to the server's, the security type chosen from the
    // server's list (3.7 and later), the response to a VNC authentication challenge, and
    // ClientInit.
    [[nodiscard]] bool ProtocolVersion(RfbVersion version) const;
    [[nodiscard]] bool ChosenSecurityType(std::uint8_t type) const;
    [[nodiscard]] bool VncAuthResponse(const VncChallenge& response) const;
    [[nodiscard]] bool ClientInit(bool shareDesktop) const;
    // VeNCrypt: the version the client speaks (0.2), the subtype chosen, and Plain's user name
    // and password, each after its 32-bit length.
    [[nodiscard]] bool VeNCryptVersion() const;
    [[nodiscard]] bool VeNCryptSubtype(std::uint32_t subtype) const;
    [[nodiscard]] bool PlainCredentials(std::string_view user, std::string_view password) const;

    // The running session.
    [[nodiscard]] bool SetPixelFormat(const PixelFormat& format,
                                      const PixelFormat::Padding& padding = {}) const;
    [[nodiscard]] bool SetEncodings(std::span<const std::uint32_t> encodings) const;
    [[nodiscard]] bool FramebufferUpdateRequest(bool incremental, std::uint16_t x, std::uint16_t y,
                                                std::uint16_t width, std::uint16_t height) const;
    [[nodiscard]] bool KeyEvent(std::uint32_t keysym, bool down) const;
    // A key with its position as well: the XT scan code (0xE0-prefixed codes with the top bit
    // of their second byte set, as in 0xCD for 0xE0 0x4D) alongside the keysym.
    [[nodiscard]] bool ExtendedKeyEvent(std::uint32_t keysym, std::uint32_t scanCode,
                                        bool down) const;
    // Positions left of or above the frame go out as 0 rather than wrapping round to the far
    // edge.
    [[nodiscard]] bool PointerEvent(std::uint8_t buttonMask, int x, int y) const;
    // The text goes out as given, in Latin-1.
    [[nodiscard]] bool ClientCutText(std::string_view latin1) const;
    // The extended clipboard's messages: ClientCutText with a negative length, then the flags
    // and, for caps, the largest size taken of each format named, or, for provide, the
    // compressed data.
    [[nodiscard]] bool ClipboardCaps(std::uint32_t flags,
                                     std::span<const std::uint32_t> maxSizes) const;
    [[nodiscard]] bool ClipboardAction(std::uint32_t flags,
                                       std::span<const std::uint8_t> data = {}) const;
    // Asks for a desktop of this size laid out in these screens (at most 255 are sent).
    [[nodiscard]] bool SetDesktopSize(std::uint16_t width, std::uint16_t height,
                                      std::span<const Screen> screens) const;
    // Updates of the area as it changes, without requests (enable), or only on request again.
    [[nodiscard]] bool EnableContinuousUpdates(bool enable, std::uint16_t x, std::uint16_t y,
                                               std::uint16_t width, std::uint16_t height) const;
    // The payload is cut to its longest allowed length.
    [[nodiscard]] bool SendFence(const Fence& fence) const;

private:
    // Builds a message of `size` bytes with write(WireWriter&) and sends it.
    template <class Fields> bool Write(std::size_t size, const Fields& write) const;
    // A session message: its type byte, then its fields.
    template <class Fields>
    bool Write(ClientMessageType type, std::size_t size, const Fields& write) const;
    // An extended clipboard message whose body after the flags is `size` bytes.
    template <class Fields>
    bool WriteClipboard(std::uint32_t flags, std::size_t size, const Fields& write) const;
    // A message of a flag byte and an area: x, y, width, height.
    bool FlagAndArea(ClientMessageType type, bool flag, std::uint16_t x, std::uint16_t y,
                     std::uint16_t width, std::uint16_t height) const;

    Send send_;
};

} // namespace corvex::viewer
