/*
 * Tests of HeldKeys, which tracks held keys by scan code. Press returns the value to send, the
 * first press's value again on auto-repeat, and Release returns that same value once and forgets
 * it. Down covers both side-specific and generic modifiers. Toggled tracks Caps Lock, flipping on
 * each first press, and SyncCapsLock overrides it.
 */
#include "shell/viewer/HeldKeys.h"

#include "TranslatedKeys.h"

#include <gtest/gtest.h>

namespace corvex::shell {
namespace {

using test::Sym;
using test::Vk;

// Scan codes only need to differ from one another.
constexpr std::uint64_t KeyOne = 10; // scan codes
constexpr std::uint64_t LeftShiftKey = 50;
constexpr std::uint64_t RightShiftKey = 62;
constexpr std::uint64_t CapsKey = 66;

TEST(HeldKeysTest, ReleaseGoesOutAsThePressWasSent) {
    HeldKeys keys;
    EXPECT_EQ(keys.Press(KeyOne, Vk(0x31)), Vk(0x31));
    // Shift pressed meanwhile changes the character, not the key released.
    EXPECT_EQ(keys.Release(KeyOne), Vk(0x31));
    // The first release forgot the key, so a second release sends nothing.
    EXPECT_EQ(keys.Release(KeyOne), std::nullopt);
}

TEST(HeldKeysTest, AutoRepeatRepeatsTheFirstPress) {
    HeldKeys keys;
    keys.Press(KeyOne, Sym(0x21));
    // A repeat whose translation differs still returns the value from the first press.
    EXPECT_EQ(keys.Press(KeyOne, Vk(0x31)), Sym(0x21));
    EXPECT_EQ(keys.Release(KeyOne), Sym(0x21));
}

TEST(HeldKeysTest, GenericModifierIsDownWhileEitherSideIs) {
    HeldKeys keys;
    keys.Press(RightShiftKey, Vk(VkRightShift));
    EXPECT_TRUE(keys.Down(VkShift));
    EXPECT_TRUE(keys.Down(VkRightShift));
    EXPECT_FALSE(keys.Down(VkLeftShift));
    keys.Press(LeftShiftKey, Vk(VkLeftShift));
    keys.Release(RightShiftKey);
    EXPECT_TRUE(keys.Down(VkShift));
    EXPECT_TRUE(keys.Down(VkLeftShift));
    keys.Release(LeftShiftKey);
    EXPECT_FALSE(keys.Down(VkShift));
    // A modifier never pressed is not down.
    EXPECT_FALSE(keys.Down(VkControl));
}

TEST(HeldKeysTest, ClearForgetsEveryHeldKey) {
    HeldKeys keys;
    keys.Press(LeftShiftKey, Vk(VkLeftShift));
    keys.Clear();
    EXPECT_FALSE(keys.Down(VkLeftShift));
    // After Clear, a release of a key pressed earlier sends nothing.
    EXPECT_EQ(keys.Release(LeftShiftKey), std::nullopt);
}

TEST(HeldKeysTest, CapsLockTogglesOnEachFirstPress) {
    HeldKeys keys;
    EXPECT_FALSE(keys.Toggled(VkCapital));
    keys.Press(CapsKey, Vk(VkCapital));
    // The repeat does not flip the state again; only the press after a release does.
    keys.Press(CapsKey, Vk(VkCapital)); // auto-repeat
    EXPECT_TRUE(keys.Toggled(VkCapital));
    keys.Release(CapsKey);
    keys.Press(CapsKey, Vk(VkCapital));
    EXPECT_FALSE(keys.Toggled(VkCapital));
}

TEST(HeldKeysTest, WindowingSystemStateOverridesTheTrackedCapsLock) {
    HeldKeys keys;
    keys.SyncCapsLock(true);
    EXPECT_TRUE(keys.Toggled(VkCapital));
    // The press event carries the state before the press.
    keys.Press(CapsKey, Vk(VkCapital));
    // The tracked state flips from the synced true to false; the next sync sets it back
    // regardless.
    EXPECT_FALSE(keys.Toggled(VkCapital));
    keys.SyncCapsLock(true);
    EXPECT_TRUE(keys.Toggled(VkCapital));
}

} // namespace
} // namespace corvex::shell
