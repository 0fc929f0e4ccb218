#include "viewer/input/XtScanCode.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvex::viewer {
namespace {

// Codes up to the keypad's decimal point, and 102nd, F11 and F12, are the same in both sets.
constexpr std::uint32_t LastSharedCode = 83;
constexpr std::uint32_t First102ndToF12 = 86;
constexpr std::uint32_t LastSharedF12 = 88;

// An 0xE0-prefixed scan code in the message's form.
constexpr std::uint32_t E0(std::uint32_t second) {
    return 0x80 | second;
}

// The other keys, sorted by input event code.
constexpr auto OtherKeys = std::to_array<std::pair<std::uint32_t, std::uint32_t>>({
    {85, 0x76},      // Zenkaku/Hankaku
    {89, 0x73},      // Ro
    {90, 0x78},      // Katakana
    {91, 0x77},      // Hiragana
    {92, 0x79},      // Henkan
    {93, 0x70},      // Katakana/Hiragana
    {94, 0x7B},      // Muhenkan
    {95, 0x5C},      // keypad Japanese comma
    {96, E0(0x1C)},  // keypad Enter
    {97, E0(0x1D)},  // right Ctrl
    {98, E0(0x35)},  // keypad divide
    {99, 0x54},      // Print Screen / SysRq, whatever modifiers are held
    {100, E0(0x38)}, // right Alt (AltGr)
    {102, E0(0x47)}, // Home
    {103, E0(0x48)}, // Up
    {104, E0(0x49)}, // Page Up
    {105, E0(0x4B)}, // Left
    {106, E0(0x4D)}, // Right
    {107, E0(0x4F)}, // End
    {108, E0(0x50)}, // Down
    {109, E0(0x51)}, // Page Down
    {110, E0(0x52)}, // Insert
    {111, E0(0x53)}, // Delete
    {113, E0(0x20)}, // Mute
    {114, E0(0x2E)}, // Volume Down
    {115, E0(0x30)}, // Volume Up
    {116, E0(0x5E)}, // Power
    {117, 0x59},     // keypad equals
    {119, 0xC6},     // Pause / Break, whatever modifiers are held
    {121, 0x7E},     // keypad comma
    {124, 0x7D},     // Yen
    {125, E0(0x5B)}, // left Super
    {126, E0(0x5C)}, // right Super
    {127, E0(0x5D)}, // Menu
    {142, E0(0x5F)}, // Sleep
    {143, E0(0x63)}, // Wake
    {183, 0x64},     // F13 .. F23
    {184, 0x65},     {185, 0x66}, {186, 0x67}, {187, 0x68}, {188, 0x69},
    {189, 0x6A},     {190, 0x6B}, {191, 0x6C}, {192, 0x6D}, {193, 0x6E},
});

static_assert(std::is_sorted(OtherKeys.begin(), OtherKeys.end()));

} // namespace

std::uint32_t XtScanCodeFromEvdev(std::uint32_t evdevCode) {
    if ((evdevCode >= 1 && evdevCode <= LastSharedCode) ||
        (evdevCode >= First102ndToF12 && evdevCode <= LastSharedF12)) {
        return evdevCode;
    }
    const auto found = std::lower_bound(OtherKeys.begin(), OtherKeys.end(),
                                        std::pair<std::uint32_t, std::uint32_t>{evdevCode, 0});
    return found != OtherKeys.end() && found->first == evdevCode ? found->second : 0;
}

} // namespace corvex::viewer
