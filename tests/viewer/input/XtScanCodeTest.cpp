/*
 * Checks XtScanCodeFromEvdev, which turns an evdev key code into an XT scan code. A list of named
 * keys is compared with their expected codes, and a set of codes outside the mapping must all give
 * 0. Each key name serves only as the failure message, so a mismatch says which key broke.
 */
#include "viewer/input/XtScanCode.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace corvex::viewer {
namespace {

TEST(XtScanCodeTest, KeysThatMatterHaveTheirPosition) {
    // Several names note the German-layout character on the same key, because the result depends
    // on the key's evdev position and not on the symbol it types.
    struct Case {
        const char* key;
        std::uint32_t evdev;
        std::uint32_t xt;
    };
    for (const Case& c : {
             // Keys that appear twice on a keyboard differ by 0x80 in this list: Enter 0x1C and
             // keypad Enter 0x9C, left Ctrl 0x1D and right Ctrl 0x9D, left Alt 0x38 and right Alt
             // 0xB8.
             Case{"Escape", 1, 0x01},
             Case{"1", 2, 0x02},
             Case{"Backspace", 14, 0x0E},
             Case{"Q (@ with AltGr on a German keyboard)", 16, 0x10},
             Case{"E", 18, 0x12},
             Case{"Y (Z on a German keyboard)", 21, 0x15},
             Case{"Enter", 28, 0x1C},
             Case{"left Ctrl", 29, 0x1D},
             Case{"A", 30, 0x1E},
             Case{"apostrophe (Ä on a German keyboard)", 40, 0x28},
             Case{"grave (dead ^ on a German keyboard)", 41, 0x29},
             Case{"left Shift", 42, 0x2A},
             Case{"right Shift", 54, 0x36},
             Case{"keypad *", 55, 0x37},
             Case{"left Alt", 56, 0x38},
             Case{"Caps Lock", 58, 0x3A},
             Case{"F10", 68, 0x44},
             Case{"keypad 7", 71, 0x47},
             Case{"keypad .", 83, 0x53},
             Case{"102nd (< > on a German keyboard)", 86, 0x56},
             Case{"F12", 88, 0x58},
             Case{"keypad Enter", 96, 0x9C},
             Case{"right Ctrl", 97, 0x9D},
             Case{"keypad /", 98, 0xB5},
             Case{"Print Screen", 99, 0x54},
             Case{"right Alt (AltGr)", 100, 0xB8},
             Case{"Home", 102, 0xC7},
             Case{"Up", 103, 0xC8},
             Case{"Page Up", 104, 0xC9},
             Case{"Left", 105, 0xCB},
             Case{"Right", 106, 0xCD},
             Case{"End", 107, 0xCF},
             Case{"Down", 108, 0xD0},
             Case{"Page Down", 109, 0xD1},
             Case{"Insert", 110, 0xD2},
             Case{"Delete", 111, 0xD3},
             Case{"Pause", 119, 0xC6},
             Case{"left Super", 125, 0xDB},
             Case{"right Super", 126, 0xDC},
             Case{"Menu", 127, 0xDD},
             Case{"F13", 183, 0x64},
             Case{"F23", 193, 0x6E},
         }) {
        EXPECT_EQ(XtScanCodeFromEvdev(c.evdev), c.xt) << c.key;
    }
}

TEST(XtScanCodeTest, CodesWithoutAKnownPositionHaveNone) {
    // The values cover zero, gaps inside the mapped span (84, 101, 118), 194 just past F23's 193,
    // and codes far beyond, up to the largest uint32_t. Each must give 0.
    for (const std::uint32_t evdev : {0u, 84u, 101u, 118u, 194u, 0x2FFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(XtScanCodeFromEvdev(evdev), 0u) << evdev;
    }
}

} // namespace
} // namespace corvex::viewer
