// The log-ons the control tries, in its order of preference, by name, under each policy.

#include "viewer/SecurityChoice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvex::viewer::test {
namespace {

using Names = std::vector<std::string>;

TEST(SecurityOrderTest, NamesUnderEachPolicy) {
    const Names encrypted{"VeNCrypt X509Plain", "VeNCrypt X509Vnc", "VeNCrypt X509None",
                          "VeNCrypt TLSPlain",  "VeNCrypt TLSVnc",  "VeNCrypt TLSNone"};
    Names preferred = encrypted;
    preferred.insert(preferred.end(), {"VNC authentication", "None"});
    EXPECT_EQ(SecurityOrderNames(EncryptionPolicy::Always), encrypted);
    EXPECT_EQ(SecurityOrderNames(EncryptionPolicy::Prefer), preferred);
    EXPECT_EQ(SecurityOrderNames(EncryptionPolicy::Never),
              (Names{"VNC authentication", "None", "VeNCrypt Plain"}));
}

} // namespace
} // namespace corvex::viewer::test
