#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace corvex::viewer {

class ReceiveBuffer;

// One screen of the remote desktop: where it lies in the frame, and the server's id and
// flags for it, which go back unchanged when the client asks for a new size.
struct Screen {
    std::uint32_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t flags = 0;
    bool operator==(const Screen&) const = default;
};

using ScreenLayout = std::vector<Screen>;

// An ExtendedDesktopSize rectangle: why it came (its x), the answer to this client's own
// request (its y), the desktop's size and its screens.
struct DesktopLayout {
    // Why the rectangle came.
    enum Reason : std::uint16_t { ServerChange = 0, ClientRequest = 1, OtherClientRequest = 2 };
    // The answer to a request of this client.
    enum Status : std::uint16_t {
        Done = 0,
        Prohibited = 1,
        OutOfResources = 2,
        InvalidLayout = 3,
        Forwarded = 4,
    };

    std::uint16_t reason = ServerChange;
    std::uint16_t status = Done;
    int width = 0;
    int height = 0;
    ScreenLayout screens;

    // The server refused or could not yet carry out this client's request; the size and
    // the screens then mean nothing.
    bool Unanswered() const { return reason == ClientRequest && status != Done; }
};

// Takes the screens that follow an ExtendedDesktopSize rectangle's header from the buffer:
// their count, three bytes of padding and 16 bytes per screen. Nothing is taken until all of
// them are buffered; `awaited` is then the buffered byte count needed.
std::optional<ScreenLayout> TakeScreens(ReceiveBuffer& in, std::uint64_t& awaited);

// Whether a layout describes a desktop of this size: at least one screen, none of them
// empty, all of them inside the frame.
bool LayoutFits(const ScreenLayout& screens, int width, int height);

} // namespace corvex::viewer
