/*
 * Checks the mapping from virtual-key codes to keysyms in three ways. A parameterised table is run
 * through VkToKeysym, and loops step through the keypad-digit and function-key ranges.
 * KeysymForKey is driven by a RecordingHost, whose keysToggled and keysDown sets the tests fill to
 * turn Caps Lock on or hold a Shift key. The letter cases then expect the case of A and Z to
 * follow from those two sets alone. The PrintTo overloads make gtest print a failing row in
 * readable form rather than as bytes.
 */
#include "viewer/input/KeyMap.h"

#include "host/RecordingHost.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::viewer {
namespace {

// One row: the code passed to VkToKeysym and the keysym expected back. virtualKey is an int so
// that codes wider than 16 bits, such as 0x10008, can be tried.
struct KeyCase {
    int virtualKey;
    std::uint32_t keysym;
};

// gtest finds this by argument-dependent lookup in this namespace, so a failing row shows both
// values in uppercase hex.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << std::hex << std::uppercase << "virtual key 0x" << c.virtualKey << ": keysym 0x"
         << c.keysym;
}

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheKeysym) {
    EXPECT_EQ(VkToKeysym(GetParam().virtualKey), GetParam().keysym)
        << std::hex << "code 0x" << GetParam().virtualKey;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyTable,
    testing::Values(
        KeyCase{0x08, 0xFF08}, KeyCase{0x09, 0xFF09}, KeyCase{0x0C, 0xFF0B}, KeyCase{0x0D, 0xFF0D},
        KeyCase{0x10, 0xFFE1}, KeyCase{0xA0, 0xFFE1}, KeyCase{0xA1, 0xFFE2}, KeyCase{0x11, 0xFFE3},
        KeyCase{0xA2, 0xFFE3}, KeyCase{0xA3, 0xFFE4}, KeyCase{0x12, 0xFFE9}, KeyCase{0xA4, 0xFFE9},
        KeyCase{0xA5, 0xFFEA}, KeyCase{0x13, 0xFF13}, KeyCase{0x14, 0xFFE5}, KeyCase{0x1B, 0xFF1B},
        KeyCase{0x20, 0x0020}, KeyCase{0x21, 0xFF55}, KeyCase{0x22, 0xFF56}, KeyCase{0x23, 0xFF57},
        KeyCase{0x24, 0xFF50}, KeyCase{0x25, 0xFF51}, KeyCase{0x26, 0xFF52}, KeyCase{0x27, 0xFF53},
        KeyCase{0x28, 0xFF54}, KeyCase{0x29, 0xFF60}, KeyCase{0x2B, 0xFF62}, KeyCase{0x2C, 0xFF61},
        KeyCase{0x2D, 0xFF63}, KeyCase{0x2E, 0xFFFF}, KeyCase{0x2F, 0xFF6A}, KeyCase{0x6A, 0xFFAA},
        KeyCase{0x6B, 0xFFAB}, KeyCase{0x6C, 0xFFAC}, KeyCase{0x6D, 0xFFAD}, KeyCase{0x6E, 0xFFAE},
        KeyCase{0x6F, 0xFFAF}, KeyCase{0x90, 0xFF7F}, KeyCase{0x91, 0xFF14}, KeyCase{0x03, 0xFF6B},
        KeyCase{0xC0, 0x0060}, KeyCase{0xBD, 0x002D}, KeyCase{0xBB, 0x003D}, KeyCase{0xDB, 0x005B},
        KeyCase{0xDD, 0x005D}, KeyCase{0xDC, 0x005C}, KeyCase{0xBA, 0x003B}, KeyCase{0xDE, 0x0027},
        KeyCase{0xBC, 0x002C}, KeyCase{0xBE, 0x002E}, KeyCase{0xBF, 0x002F},
        // Edges of the keypad digits and the function keys.
        KeyCase{0x60, 0xFFB0}, KeyCase{0x65, 0xFFB5}, KeyCase{0x69, 0xFFB9}, KeyCase{0x70, 0xFFBE},
        KeyCase{0x7C, 0xFFCA}, KeyCase{0x87, 0xFFD5},
        // Not in the table: the code itself.
        KeyCase{0x35, 0x35}, KeyCase{0x2A, 0x2A}, KeyCase{0x88, 0x88}, KeyCase{0xFF, 0xFF},
        // Searched with the low 16 bits; an unmatched code comes back whole.
        KeyCase{0x10008, 0xFF08}, KeyCase{0x12345, 0x12345}),
    [](const testing::TestParamInfo<KeyCase>& info) {
        char name[16];
        // Names give the code in at least two hex digits: 0x08 becomes Code08 and 0x10008 becomes
        // Code10008. Every code in the list differs, which keeps the generated names unique as
        // gtest requires.
        std::snprintf(name, sizeof name, "Code%02X", static_cast<unsigned>(info.param.virtualKey));
        return std::string(name);
    });

// The loops cover every step of the two ranges, not only the edges listed above. Numpad0 + 9 must
// give 0xFFB9 and F1 + 23 must give 0xFFD5, the values the table expects for codes 0x69 and 0x87.
TEST(KeyTable, RangesAreInOrder) {
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(VkToKeysym(vk::Numpad0 + i), 0xFFB0u + i);
    }
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(VkToKeysym(vk::F1 + i), 0xFFBEu + i);
    }
}

// VkToKeysym returns an unmatched code whole, but KeysymForKey keeps only its low 16 bits, so
// 0x12345 becomes 0x2345. With an empty host, Enter, a digit and a keypad digit come back as the
// plain table gives them.
TEST(KeysymForKey, CutsToSixteenBits) {
    RecordingHost host;
    EXPECT_EQ(KeysymForKey(0x12345, host), 0x2345u);
    EXPECT_EQ(KeysymForKey(vk::Enter, host), 0xFF0Du);
    EXPECT_EQ(KeysymForKey(vk::Digit0 + 5, host), 0x35u);
    EXPECT_EQ(KeysymForKey(vk::Numpad0 + 5, host), 0xFFB5u);
}

// One keyboard state: whether Caps Lock is toggled, which Shift key is held, and the keysym
// expected for A.
struct LetterCase {
    bool capsLock;
    int shiftHeld; // virtual key held, 0 for none
    std::uint32_t keysymForA;
};

void PrintTo(const LetterCase& c, std::ostream* out) {
    *out << "caps lock " << (c.capsLock ? "on" : "off") << ", shift key " << c.shiftHeld
         << ": keysym " << c.keysymForA;
}

class LetterCaseTable : public testing::TestWithParam<LetterCase> {};

TEST_P(LetterCaseTable, CapsLockAndEitherShiftDecide) {
    RecordingHost host;
    if (GetParam().capsLock) {
        host.keysToggled.insert(vk::CapsLock);
    }
    if (GetParam().shiftHeld != 0) {
        host.keysDown.insert(GetParam().shiftHeld);
    }
    // CapsLockOn must agree with keysToggled alone; a held Shift does not change it.
    EXPECT_EQ(CapsLockOn(host), GetParam().capsLock);
    EXPECT_EQ(KeysymForKey(vk::LetterA, host), GetParam().keysymForA);
    // Z is expected 25 above A, so the case chosen for A must hold at both ends of the letters.
    EXPECT_EQ(KeysymForKey(vk::LetterZ, host), GetParam().keysymForA + 25);
}

// The rows show that the case is Caps Lock exclusive-or Shift. For example, Caps Lock on with left
// Shift held gives 0x61, the same as neither.
INSTANTIATE_TEST_SUITE_P(Letters, LetterCaseTable,
                         testing::Values(LetterCase{false, 0, 0x61}, LetterCase{true, 0, 0x41},
                                         LetterCase{true, vk::LeftShift, 0x61},
                                         LetterCase{false, vk::LeftShift, 0x41},
                                         // Either Shift key gives the other case.
                                         LetterCase{false, vk::RightShift, 0x41},
                                         LetterCase{true, vk::RightShift, 0x61}),
                         [](const testing::TestParamInfo<LetterCase>& info) {
                             // Names join the Caps Lock state with the held Shift key, as in
                             // CapsLockOnRightShift. A shiftHeld of 0 adds nothing, giving just
                             // CapsLockOff or CapsLockOn.
                             const int shift = info.param.shiftHeld;
                             return std::string(info.param.capsLock ? "CapsLockOn"
                                                                    : "CapsLockOff") +
                                    (shift == vk::LeftShift    ? "LeftShift"
                                     : shift == vk::RightShift ? "RightShift"
                                                               : "");
                         });

// Caps Lock held in keysDown but absent from keysToggled leaves CapsLockOn false and A lowercase,
// so only the toggled state decides the case.
TEST(KeysymForKey, CapsLockHeldButNotToggledIsOff) {
    RecordingHost host;
    host.keysDown.insert(vk::CapsLock);
    EXPECT_FALSE(CapsLockOn(host));
    EXPECT_EQ(KeysymForKey(vk::LetterA, host), 0x61u);
}

} // namespace
} // namespace corvex::viewer
