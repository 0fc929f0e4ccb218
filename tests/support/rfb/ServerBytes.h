#pragma once

#include "viewer/ScreenLayout.h"
#include "wire/ByteWriter.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace corvex::support {

// The bytes a scripted RFB server sends, built from the protocol's rules.

// The version line a server opens with.
Bytes ServerVersion(std::string_view version = "RFB 003.003\n");
// ServerInit: the frame's size, the 16 bytes of its pixel format and the desktop name.
Bytes ServerInit(int width, int height, std::span<const std::uint8_t> format,
                 std::string_view name);
// The header of a FramebufferUpdate with this many rectangles.
Bytes UpdateHeader(unsigned rects);
// The header of one rectangle.
Bytes RectHeader(unsigned x, unsigned y, unsigned w, unsigned h, std::uint32_t encoding);
// One ExtendedDesktopSize rectangle: its count of screens as given (a hostile one may claim
// more than follow), then the screens.
Bytes DesktopLayoutRect(unsigned reason, unsigned status, unsigned width, unsigned height,
                        unsigned count, std::span<const viewer::Screen> screens);

} // namespace corvex::support
