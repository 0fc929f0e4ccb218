#include "launch/PasswordFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace corvex::launch {
namespace {

bool VncpasswdInstalled() {
    return std::system("command -v vncpasswd >/dev/null 2>&1") == 0;
}

// A private folder for the files of one test.
class Scratch {
public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvex-passwd-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            dir_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// The file the real vncpasswd writes for this password (given on its standard input).
bool WriteWithVncpasswd(const std::string& password, const std::string& path) {
    FILE* tool = ::popen(("vncpasswd -f > '" + path + "' 2>/dev/null").c_str(), "w");
    if (tool == nullptr)
        return false;
    std::fputs((password + "\n").c_str(), tool);
    return ::pclose(tool) == 0;
}

struct PasswordCase {
    const char* name;
    std::string password;
    std::string expected; // servers compare the first 8 bytes only
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
    *out << c.name;
}

class VncpasswdFile : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(VncpasswdFile, GivesThePasswordBack) {
    if (!VncpasswdInstalled())
        GTEST_SKIP() << "vncpasswd is not installed (scripts/setup.sh installs it)";
    const PasswordCase& c = GetParam();
    Scratch scratch;
    const std::string file = scratch.Path("passwd");
    ASSERT_TRUE(WriteWithVncpasswd(c.password, file));
    const auto read = ReadVncPasswordFile(file);
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Passwords, VncpasswdFile,
                         ::testing::Values(PasswordCase{"short", "ab", "ab"},
                                           PasswordCase{"with_space", "Pa55 w0rd", "Pa55 w0r"},
                                           PasswordCase{"exactly_eight", "8chars!!", "8chars!!"},
                                           PasswordCase{"longer_than_eight", "longer than eight",
                                                        "longer t"},
                                           PasswordCase{"six", "Secr3t", "Secr3t"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VncPasswordFile, BytesAfterTheFirstEightAreIgnored) {
    if (!VncpasswdInstalled())
        GTEST_SKIP() << "vncpasswd is not installed (scripts/setup.sh installs it)";
    Scratch scratch;
    const std::string file = scratch.Path("passwd");
    ASSERT_TRUE(WriteWithVncpasswd("first", file));
    std::ofstream(file, std::ios::app | std::ios::binary) << "second block and more";
    const auto read = ReadVncPasswordFile(file);
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, "first");
}

TEST(VncPasswordFile, ShortFileIsRefused) {
    Scratch scratch;
    const std::string file = scratch.Path("short");
    std::ofstream(file, std::ios::binary) << "1234567";
    const auto read = ReadVncPasswordFile(file);
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, "cannot read the password file " + file + " (shorter than 8 bytes)");
}

TEST(VncPasswordFile, MissingFileIsRefused) {
    Scratch scratch;
    const auto read = ReadVncPasswordFile(scratch.Path("none"));
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, "cannot read the password file " + scratch.Path("none"));
}

} // namespace
} // namespace corvex::launch
