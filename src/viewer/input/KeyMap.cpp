/*
 * Turns the host's virtual-key codes into X keysyms for key messages. VkToKeysym walks the key
 * table linearly, offsetting into ranged rows and returning unmatched codes unchanged.
 * KeysymForKey handles letters apart, choosing their case from Caps Lock and the two Shift keys
 * queried on the host.
 */
#include "viewer/input/KeyMap.h"

#include "viewer/ViewerHost.h"

#include <array>

namespace corvex::viewer {

namespace {

// Codes first to last map to consecutive keysyms from keysym on.
struct KeyRow {
    // Both ends are inclusive.
    int first;
    int last;
    std::uint32_t keysym;
};

constexpr KeyRow Row(int code, std::uint32_t keysym) {
    return {code, code, keysym};
}

// Rows are tried in order and the first match wins. Ranged rows offset from their keysym: vk::Up
// (0x26) gives 0xFF51 + 1 = 0xFF52, and F24 (0x87) gives 0xFFBE + 23 = 0xFFD5.
constexpr std::array KeyTable{
    Row(vk::Backspace, 0xFF08),
    Row(vk::Tab, 0xFF09),
    Row(vk::Clear, 0xFF0B),
    Row(vk::Enter, 0xFF0D),
    Row(vk::Shift, 0xFFE1),
    Row(vk::LeftShift, 0xFFE1),
    Row(vk::RightShift, 0xFFE2),
    Row(vk::Ctrl, 0xFFE3),
    Row(vk::LeftCtrl, 0xFFE3),
    Row(vk::RightCtrl, 0xFFE4),
    Row(vk::Alt, 0xFFE9),
    Row(vk::LeftAlt, 0xFFE9),
    Row(vk::RightAlt, 0xFFEA),
    Row(vk::Pause, 0xFF13),
    Row(vk::CapsLock, 0xFFE5),
    Row(vk::Escape, 0xFF1B),
    Row(vk::Space, 0x0020),
    Row(vk::PageUp, 0xFF55),
    Row(vk::PageDown, 0xFF56),
    Row(vk::End, 0xFF57),
    Row(vk::Home, 0xFF50),
    KeyRow{vk::Left, vk::Down, 0xFF51},
    Row(vk::Select, 0xFF60),
    Row(vk::Execute, 0xFF62),
    Row(vk::PrintScreen, 0xFF61),
    Row(vk::Insert, 0xFF63),
    Row(vk::Delete, 0xFFFF),
    Row(vk::Help, 0xFF6A),
    KeyRow{vk::Numpad0, vk::Numpad0 + 9, 0xFFB0},
    KeyRow{vk::NumpadMultiply, vk::NumpadDivide, 0xFFAA},
    KeyRow{vk::F1, vk::F24, 0xFFBE},
    Row(vk::NumLock, 0xFF7F),
    Row(vk::ScrollLock, 0xFF14),
    Row(vk::Break, 0xFF6B),
    Row(vk::Grave, 0x0060),
    Row(vk::Minus, 0x002D),
    Row(vk::Equals, 0x003D),
    Row(vk::BracketLeft, 0x005B),
    Row(vk::BracketRight, 0x005D),
    Row(vk::Backslash, 0x005C),
    Row(vk::Semicolon, 0x003B),
    Row(vk::Apostrophe, 0x0027),
    Row(vk::Comma, 0x002C),
    Row(vk::Period, 0x002E),
    Row(vk::Slash, 0x002F),
};

bool IsLetter(int virtualKey) {
    return virtualKey >= vk::LetterA && virtualKey <= vk::LetterZ;
}

} // namespace

std::uint32_t VkToKeysym(int virtualKey) {
    // Only the search uses the low 16 bits; an unmatched code is returned with any high bits it
    // had.
    const int code = virtualKey & 0xFFFF;
    for (const KeyRow& row : KeyTable) {
        if (code >= row.first && code <= row.last) {
            return row.keysym + static_cast<std::uint32_t>(code - row.first);
        }
    }
    // Digits 0x30 to 0x39 come back unchanged.
    return static_cast<std::uint32_t>(virtualKey);
}

bool CapsLockOn(const ViewerHost& host) {
    return host.KeyToggled(vk::CapsLock);
}

std::uint32_t KeysymForKey(int virtualKey, const ViewerHost& host) {
    if (IsLetter(virtualKey)) {
        // Only the side-specific Shift codes are queried, not vk::Shift.
        const bool shift = host.KeyDown(vk::LeftShift) || host.KeyDown(vk::RightShift);
        const bool upper = CapsLockOn(host) != shift;
        // Lower case is the code plus 0x20: LetterA (0x41) becomes 0x61.
        return static_cast<std::uint32_t>(upper ? virtualKey : virtualKey + 0x20);
    }
    // The mask drops high bits that an unmatched code passes through VkToKeysym.
    return VkToKeysym(virtualKey) & 0xFFFFu;
}

} // namespace corvex::viewer
