#pragma once

#include <cstdint>

namespace corvex::viewer {

class ViewerHost;

// The virtual-key codes the viewer understands: what the host reports for each key.
namespace vk {
inline constexpr int Break = 0x03;
inline constexpr int Backspace = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Clear = 0x0C;
inline constexpr int Enter = 0x0D;
inline constexpr int Shift = 0x10;
inline constexpr int Ctrl = 0x11;
inline constexpr int Alt = 0x12;
inline constexpr int Pause = 0x13;
inline constexpr int CapsLock = 0x14;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int PageUp = 0x21;
inline constexpr int PageDown = 0x22;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Select = 0x29;
inline constexpr int Execute = 0x2B;
inline constexpr int PrintScreen = 0x2C;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int Help = 0x2F;
inline constexpr int Digit0 = 0x30; // to Digit0 + 9
inline constexpr int LetterA = 0x41;
inline constexpr int LetterZ = 0x5A;
inline constexpr int Numpad0 = 0x60; // to Numpad0 + 9
inline constexpr int NumpadMultiply = 0x6A;
inline constexpr int NumpadAdd = 0x6B;
inline constexpr int NumpadSeparator = 0x6C;
inline constexpr int NumpadSubtract = 0x6D;
inline constexpr int NumpadDecimal = 0x6E;
inline constexpr int NumpadDivide = 0x6F;
inline constexpr int F1 = 0x70; // to F1 + 23 (F24)
inline constexpr int F24 = 0x87;
inline constexpr int NumLock = 0x90;
inline constexpr int ScrollLock = 0x91;
inline constexpr int LeftShift = 0xA0;
inline constexpr int RightShift = 0xA1;
inline constexpr int LeftCtrl = 0xA2;
inline constexpr int RightCtrl = 0xA3;
inline constexpr int LeftAlt = 0xA4;
inline constexpr int RightAlt = 0xA5;
inline constexpr int Semicolon = 0xBA;
inline constexpr int Equals = 0xBB;
inline constexpr int Comma = 0xBC;
inline constexpr int Minus = 0xBD;
inline constexpr int Period = 0xBE;
inline constexpr int Slash = 0xBF;
inline constexpr int Grave = 0xC0;
inline constexpr int BracketLeft = 0xDB;
inline constexpr int Backslash = 0xDC;
inline constexpr int BracketRight = 0xDD;
inline constexpr int Apostrophe = 0xDE;
} // namespace vk

// The keysym of a virtual-key code by the key table, searched with the code's low 16 bits;
// a code not in the table comes back unchanged.
std::uint32_t VkToKeysym(int virtualKey);

// Whether Caps Lock is toggled on.
bool CapsLockOn(const ViewerHost& host);

// The keysym a key message sends, cut to 16 bits. Letters are upper case when exactly one
// of Caps Lock and a Shift key (either side) is on, lower case otherwise; every other code
// goes through the table.
std::uint32_t KeysymForKey(int virtualKey, const ViewerHost& host);

} // namespace corvex::viewer
