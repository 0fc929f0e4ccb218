/*
 * Checks TranslateKey against a table of Qt key codes, modifiers and native keysyms. Each row
 * names the result it expects: a virtual-key code for keys that have one, the keysym itself for
 * characters and keys that lack one, or an empty TranslatedKey when neither is known. The table
 * feeds a parameterised suite whose test names are built from each row's description, so a failing
 * case shows up by name. A second test checks ScanCodeOfXkbKeycode on a few keycodes, including
 * zero and the keycode just below the first key.
 */
#include "shell/viewer/KeyTranslation.h"

#include "TranslatedKeys.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::shell {
namespace {

using Kind = TranslatedKey::Kind;

// One row of the table: the Qt key and modifiers an event carries, the native keysym beside them,
// and the translation that must come out. The description is used both when printing the case and
// for its test name.
struct KeyCase {
    const char* what;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t keysym; // native X keysym, 0 when the platform gives none
    TranslatedKey expected;
};

using test::Sym;
using test::Vk;

// Keypad alone marks the keypad rows: keypad 5 with keysym 0xFFB5 and keypad 0 with no keysym both
// expect keypad codes, so a keysym of 0 must not lose the keypad.
const Qt::KeyboardModifiers None = Qt::NoModifier;
const Qt::KeyboardModifiers Keypad = Qt::KeypadModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;

// The rows pin down where the keysym overrides the Qt key. Qt::Key_Comma with Keypad gives 0x6C or
// 0x6E depending on the keysym. The two Shift, Ctrl and Alt rows differ only by keysym, and a
// Shift with keysym 0 falls back to the left code. Rows with keysym 0 show that the Qt key alone
// must be enough.
const KeyCase KeyCases[] = {
    {"letter", Qt::Key_A, None, 0x61, Vk(0x41)},
    {"letter with Shift", Qt::Key_Z, Shift, 0x5A, Vk(0x5A)},
    {"letter with Ctrl", Qt::Key_C, Qt::ControlModifier, 0x63, Vk(0x43)},
    {"digit", Qt::Key_5, None, 0x35, Vk(0x35)},
    {"keypad 5, keysym", Qt::Key_5, Keypad, 0xFFB5, Vk(0x65)},
    {"keypad 0, no keysym", Qt::Key_0, Keypad, 0, Vk(0x60)},
    {"keypad multiply", Qt::Key_Asterisk, Keypad, 0xFFAA, Vk(0x6A)},
    {"keypad plus, no keysym", Qt::Key_Plus, Keypad, 0, Vk(0x6B)},
    {"keypad separator", Qt::Key_Comma, Keypad, 0xFFAC, Vk(0x6C)},
    {"keypad minus", Qt::Key_Minus, Keypad, 0xFFAD, Vk(0x6D)},
    {"keypad decimal giving a comma", Qt::Key_Comma, Keypad, 0xFFAE, Vk(0x6E)},
    {"keypad divide", Qt::Key_Slash, Keypad, 0xFFAF, Vk(0x6F)},
    {"keypad Enter", Qt::Key_Enter, Keypad, 0xFF8D, Vk(0x0D)},
    {"keypad Home without Num Lock", Qt::Key_Home, Keypad, 0xFF95, Vk(0x24)},
    {"keypad 5 without Num Lock", Qt::Key_Clear, Keypad, 0xFF9D, Vk(0x0C)},
    {"F1", Qt::Key_F1, None, 0xFFBE, Vk(0x70)},
    {"F13", Qt::Key_F13, None, 0, Vk(0x7C)},
    {"F24", Qt::Key_F24, None, 0, Vk(0x87)},
    {"left Shift", Qt::Key_Shift, None, 0xFFE1, Vk(0xA0)},
    {"right Shift", Qt::Key_Shift, None, 0xFFE2, Vk(0xA1)},
    {"Shift of unknown side", Qt::Key_Shift, None, 0, Vk(0xA0)},
    {"left Ctrl", Qt::Key_Control, None, 0xFFE3, Vk(0xA2)},
    {"right Ctrl", Qt::Key_Control, None, 0xFFE4, Vk(0xA3)},
    {"left Alt", Qt::Key_Alt, None, 0xFFE9, Vk(0xA4)},
    {"right Alt", Qt::Key_Alt, None, 0xFFEA, Vk(0xA5)},
    {"Tab", Qt::Key_Tab, None, 0xFF09, Vk(0x09)},
    {"Shift+Tab", Qt::Key_Backtab, Shift, 0xFE20, Vk(0x09)},
    {"Backspace", Qt::Key_Backspace, None, 0xFF08, Vk(0x08)},
    {"Return", Qt::Key_Return, None, 0xFF0D, Vk(0x0D)},
    {"Escape", Qt::Key_Escape, None, 0xFF1B, Vk(0x1B)},
    {"Space", Qt::Key_Space, None, 0x20, Vk(0x20)},
    {"Page Up", Qt::Key_PageUp, None, 0xFF55, Vk(0x21)},
    {"Left", Qt::Key_Left, None, 0xFF51, Vk(0x25)},
    {"Down", Qt::Key_Down, None, 0xFF54, Vk(0x28)},
    {"Insert", Qt::Key_Insert, None, 0xFF63, Vk(0x2D)},
    {"Delete", Qt::Key_Delete, None, 0xFFFF, Vk(0x2E)},
    {"Pause", Qt::Key_Pause, None, 0xFF13, Vk(0x13)},
    {"Break", Qt::Key_Pause, Qt::ControlModifier, 0xFF6B, Vk(0x03)},
    {"Caps Lock", Qt::Key_CapsLock, None, 0xFFE5, Vk(0x14)},
    {"Num Lock", Qt::Key_NumLock, None, 0xFF7F, Vk(0x90)},
    {"Scroll Lock", Qt::Key_ScrollLock, None, 0xFF14, Vk(0x91)},
    {"Print", Qt::Key_Print, None, 0xFF61, Vk(0x2C)},
    {"grave", Qt::Key_QuoteLeft, None, 0x60, Vk(0xC0)},
    {"minus", Qt::Key_Minus, None, 0x2D, Vk(0xBD)},
    {"equal", Qt::Key_Equal, None, 0x3D, Vk(0xBB)},
    {"bracket left", Qt::Key_BracketLeft, None, 0x5B, Vk(0xDB)},
    {"bracket right", Qt::Key_BracketRight, None, 0x5D, Vk(0xDD)},
    {"backslash", Qt::Key_Backslash, None, 0x5C, Vk(0xDC)},
    {"semicolon", Qt::Key_Semicolon, None, 0x3B, Vk(0xBA)},
    {"apostrophe", Qt::Key_Apostrophe, None, 0x27, Vk(0xDE)},
    {"comma", Qt::Key_Comma, None, 0x2C, Vk(0xBC)},
    {"period", Qt::Key_Period, None, 0x2E, Vk(0xBE)},
    {"slash", Qt::Key_Slash, None, 0x2F, Vk(0xBF)},
    // Characters without a key of their own go out as their keysym.
    {"exclamation mark", Qt::Key_Exclam, Shift, 0x21, Sym(0x21)},
    {"colon without keysym", Qt::Key_Colon, Shift, 0, Sym(0x3A)},
    {"German sharp s", Qt::Key_ssharp, None, 0xDF, Sym(0xDF)},
    {"Cyrillic letter", 0x0444, None, 0x6C6, Sym(0x6C6)},
    {"dead circumflex", Qt::Key_Dead_Circumflex, None, 0xFE52, Sym(0xFE52)},
    {"AltGr", Qt::Key_AltGr, None, 0xFE03, Sym(0xFE03)},
    {"Super", Qt::Key_Super_L, None, 0xFFEB, Sym(0xFFEB)},
    {"unknown key without keysym", Qt::Key_LaunchMail, None, 0, TranslatedKey{}},
};

// Lets gtest print a failing parameter by its description instead of as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what;
}

class KeyTranslationTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslationTest, GivesTheVirtualKeyOrTheKeysym) {
    const KeyCase& c = GetParam();
    // Kind and value are compared separately, so a mismatch shows which of the two differs.
    const TranslatedKey got = TranslateKey(c.qtKey, c.modifiers, c.keysym);
    EXPECT_EQ(got.kind, c.expected.kind) << c.what;
    EXPECT_EQ(got.value, c.expected.value) << c.what;
}

// The case's description as a test name: "keypad 5, keysym" becomes Keypad5Keysym.
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) {
    // Builds a test name by capitalising the first letter or digit of each word. For example,
    // "Shift+Tab" becomes ShiftTab, "F13" stays F13 and "German sharp s" becomes GermanSharpS.
    // Letters inside a word keep their case.
    std::string name;
    bool wordStart = true;
    for (const char c : std::string(info.param.what)) {
        // isalnum and toupper need a value that fits unsigned char, and a plain char above 127
        // would be negative.
        const auto u = static_cast<unsigned char>(c);
        // Any character that is not a letter or digit is dropped and makes the next one start a
        // word, since gtest accepts only letters, digits and underscores in parameter names.
        if (std::isalnum(u) == 0) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return name;
}

// ValuesIn walks the whole array, so adding a row adds a test. Its description must give a name
// that no other row gives, because gtest rejects duplicate parameter names.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, ::testing::ValuesIn(KeyCases), CaseName);

// X and Wayland key codes are the input event codes moved up by 8.
TEST(KeyTranslationScanCodeTest, XkbKeycodesGiveTheKeysPosition) {
    struct Case {
        const char* key;
        std::uint32_t keycode;
        std::uint32_t scanCode;
    };
    // For ordinary keys the scan code is the keycode less 8: Escape 9 gives 1 and A 38 gives 30
    // (0x1E). The right Alt and Left rows show that some keys are not simply shifted. Keycode 0,
    // and 8, which would give event code 0, both give 0.
    for (const Case& c :
         {Case{"Escape", 9, 0x01}, Case{"A", 38, 0x1E}, Case{"Ä on a German keyboard", 48, 0x28},
          Case{"right Alt (AltGr)", 108, 0xB8}, Case{"Left", 113, 0xCB}, Case{"no key", 0, 0},
          Case{"below the first key", 8, 0}}) {
        // The key's name is streamed after a failure, since the loop gives no case a test name of
        // its own.
        EXPECT_EQ(ScanCodeOfXkbKeycode(c.keycode), c.scanCode) << c.key;
    }
}

} // namespace
} // namespace corvex::shell
