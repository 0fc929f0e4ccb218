/*
 * Turns a Qt key event into what the viewer control receives: a virtual-key code where one
 * applies, else the X keysym. TranslateKey tries, in order, the sided modifiers, Break, the
 * keypad, letters and digits, function keys and a fixed table, and only then falls back to the
 * keysym. The first match wins, so a keypad digit becomes a keypad code rather than a plain digit.
 * ScanCodeOfXkbKeycode separately maps a key's position to an XT scan code.
 */
#include "shell/viewer/KeyTranslation.h"

#include "viewer/input/XtScanCode.h"

#include <array>
#include <utility>

namespace corvex::shell {
namespace {

constexpr TranslatedKey Vk(int code) {
    return {TranslatedKey::Kind::VirtualKey, static_cast<std::uint32_t>(code)};
}
constexpr TranslatedKey Sym(std::uint32_t keysym) {
    return {TranslatedKey::Kind::KeySym, keysym};
}

// X keysyms that decide the side of a modifier or a keypad key.
constexpr std::uint32_t XkShiftR = 0xFFE2;
constexpr std::uint32_t XkControlR = 0xFFE4;
constexpr std::uint32_t XkAltR = 0xFFEA;
constexpr std::uint32_t XkBreak = 0xFF6B;
constexpr std::uint32_t XkKpMultiply = 0xFFAA; // KP_Multiply .. KP_Divide: 0xFFAA .. 0xFFAF
constexpr std::uint32_t XkKpDivide = 0xFFAF;
constexpr std::uint32_t XkKp0 = 0xFFB0;
constexpr std::uint32_t XkKp9 = 0xFFB9;

constexpr std::uint32_t XkbKeycodeOffset = 8;

constexpr int VkKeypad0 = 0x60;
constexpr int VkMultiply = 0x6A;
constexpr int VkF1 = 0x70;

// Keys whose virtual-key code does not depend on the keypad or on the side.
constexpr auto FixedKeys = std::to_array<std::pair<int, int>>({
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},        {Qt::Key_Return, 0x0D},     {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},   {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},     {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},       {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},       {Qt::Key_Execute, 0x2B},    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},     {Qt::Key_Help, 0x2F},
    {Qt::Key_NumLock, 0x90},      {Qt::Key_ScrollLock, 0x91}, {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Equal, 0xBB},      {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Backslash, 0xDC},  {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Apostrophe, 0xDE},   {Qt::Key_Comma, 0xBC},      {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},
});

// Keypad keys by their Qt key (used when the keysym is not known).
constexpr auto KeypadKeys = std::to_array<std::pair<int, int>>({
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Comma, 0x6C},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Slash, 0x6F},
    {Qt::Key_Enter, 0x0D},
});

// A linear search; 0 means the key is not in the table, so no table entry may map to 0.
template <std::size_t N> int Lookup(const std::array<std::pair<int, int>, N>& table, int qtKey) {
    for (const auto& [key, code] : table) {
        if (key == qtKey) {
            return code;
        }
    }
    return 0;
}

// Only the right-hand keysym picks the right code; any other keysym, including 0 from a platform
// that gives none, picks the left one.
TranslatedKey Sided(std::uint32_t keysym, std::uint32_t rightKeysym, int left, int right) {
    return Vk(keysym == rightKeysym ? right : left);
}

// A keysym that names a keypad key decides first: KP_3 (XkKp0 + 3) gives VkKeypad0 + 3. The Qt key
// is used only when the keysym is 0, so a known keysym of another key gives nothing here.
TranslatedKey Keypad(int qtKey, std::uint32_t keysym) {
    if (keysym >= XkKp0 && keysym <= XkKp9) {
        return Vk(VkKeypad0 + static_cast<int>(keysym - XkKp0));
    }
    // KP_Multiply to KP_Divide are consecutive, as are their codes from VkMultiply: KP_Divide
    // (XkKpMultiply + 5) gives VkMultiply + 5.
    if (keysym >= XkKpMultiply && keysym <= XkKpDivide) {
        return Vk(VkMultiply + static_cast<int>(keysym - XkKpMultiply));
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 && keysym == 0) {
        return Vk(VkKeypad0 + (qtKey - Qt::Key_0));
    }
    if (const int code = Lookup(KeypadKeys, qtKey); code != 0 && keysym == 0) {
        return Vk(code);
    }
    // Kind::None tells TranslateKey to go on with the general translation.
    return {};
}

// A key without a virtual-key code goes out as its keysym; without one, a Latin-1 key is
// its own keysym.
TranslatedKey Unmapped(int qtKey, std::uint32_t keysym) {
    if (keysym != 0) {
        return Sym(keysym);
    }
    if (qtKey >= 0x20 && qtKey <= 0xFF) {
        return Sym(static_cast<std::uint32_t>(qtKey));
    }
    return {};
}

} // namespace

TranslatedKey TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t keysym) {
    switch (qtKey) {
    case Qt::Key_Shift:
        return Sided(keysym, XkShiftR, VkLeftShift, VkRightShift);
    case Qt::Key_Control:
        return Sided(keysym, XkControlR, VkLeftControl, VkRightControl);
    case Qt::Key_Alt:
        return Sided(keysym, XkAltR, VkLeftAlt, VkRightAlt);
    default:
        break;
    }
    // Break is recognised only by its keysym; with keysym 0 it falls through to the later tests.
    if (keysym == XkBreak) {
        return Vk(0x03);
    }
    // The keypad is tried only when Qt marks the event as a keypad one; when Keypad finds nothing,
    // the key is translated like any other by its Qt key.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const TranslatedKey key = Keypad(qtKey, keysym);
            key.kind != TranslatedKey::Kind::None) {
            return key;
        }
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return Vk(qtKey); // Qt's letter and digit keys carry the codes of the keys A-Z, 0-9
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // Qt's F1 to F24 and their codes both run in order: F5 is VkF1 + 4.
        return Vk(VkF1 + (qtKey - Qt::Key_F1));
    }
    // Keys shared with the keypad, such as Minus, land here when the keypad modifier is not set.
    if (const int code = Lookup(FixedKeys, qtKey); code != 0) {
        return Vk(code);
    }
    // Anything still without a code goes out as a keysym, or as Kind::None when there is neither a
    // keysym nor a Latin-1 key.
    return Unmapped(qtKey, keysym);
}

// Keycodes at or below the offset have no input event code and give 0; keycode 38 looks up input
// event code 30.
std::uint32_t ScanCodeOfXkbKeycode(std::uint32_t keycode) {
    return keycode > XkbKeycodeOffset ? viewer::XtScanCodeFromEvdev(keycode - XkbKeycodeOffset) : 0;
}

} // namespace corvex::shell
