#include "launch/SecretText.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <new>
#include <string_view>
#include <utility>

namespace corvex::launch {
namespace {

// A password short enough to live inside the object itself, where its bytes can still be
// looked at once the object is gone.
constexpr std::string_view ShortPassword = "Secr3t!";

// Whether the bytes of an object's storage still hold the password, or all of it but the
// first byte, which emptying a string overwrites.
template <std::size_t Size> bool HoldsPassword(const std::array<unsigned char, Size>& storage) {
    const std::string_view rest = ShortPassword.substr(1);
    return std::search(storage.begin(), storage.end(), rest.begin(), rest.end()) != storage.end();
}

struct alignas(SecretText) SecretStorage {
    std::array<unsigned char, sizeof(SecretText)> bytes{};
    SecretText* Make(std::string_view text) { return new (bytes.data()) SecretText(text); }
};

TEST(SecretText, GivesItsTextBack) {
    const SecretText secret(ShortPassword);
    EXPECT_EQ(secret.Text(), ShortPassword);
}

TEST(SecretText, LeavesNoBytesBehindWhenItGoes) {
    SecretStorage storage;
    SecretText* secret = storage.Make(ShortPassword);
    ASSERT_TRUE(HoldsPassword(storage.bytes));
    secret->~SecretText();
    EXPECT_FALSE(HoldsPassword(storage.bytes));
}

TEST(SecretText, LeavesNoBytesBehindWhenMovedFrom) {
    SecretStorage constructed;
    SecretStorage assigned;
    SecretText* first = constructed.Make(ShortPassword);
    SecretText* second = assigned.Make(ShortPassword);
    const SecretText byConstruction(std::move(*first));
    SecretText byAssignment;
    byAssignment = std::move(*second);
    EXPECT_EQ(byConstruction.Text(), ShortPassword);
    EXPECT_EQ(byAssignment.Text(), ShortPassword);
    EXPECT_FALSE(HoldsPassword(constructed.bytes));
    EXPECT_FALSE(HoldsPassword(assigned.bytes));
    first->~SecretText();
    second->~SecretText();
}

} // namespace
} // namespace corvex::launch
