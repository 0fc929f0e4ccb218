#pragma once

#include <Qt>
#include <cstdint>

namespace corvex::shell {

// What one key becomes for the viewer control: a virtual-key code, translated by the
// control's table, or (for keys without one: other layouts, dead keys, AltGr, Super) the
// X keysym sent as it is.
struct TranslatedKey {
    enum class Kind { None, VirtualKey, KeySym };
    Kind kind = Kind::None;
    std::uint32_t value = 0;

    bool operator==(const TranslatedKey&) const = default;
};

// Virtual-key codes told apart by side.
inline constexpr int VkLeftShift = 0xA0;
inline constexpr int VkRightShift = 0xA1;
inline constexpr int VkLeftControl = 0xA2;
inline constexpr int VkRightControl = 0xA3;
inline constexpr int VkLeftAlt = 0xA4;
inline constexpr int VkRightAlt = 0xA5;
inline constexpr int VkShift = 0x10;
inline constexpr int VkControl = 0x11;
inline constexpr int VkAlt = 0x12;
inline constexpr int VkCapital = 0x14;

// Translates a Qt key event: its key, its modifiers (for the keypad) and its native X keysym
// (0 when the platform gives none, as the offscreen platform does).
TranslatedKey TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t keysym);

// The XT scan code of the key with this XKB keycode (the Linux input event code + 8, as X11
// and Wayland report it), or 0 when its position is not known.
std::uint32_t ScanCodeOfXkbKeycode(std::uint32_t keycode);

} // namespace corvex::shell
