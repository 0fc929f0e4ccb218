#include "launch/PasswordFile.h"

#include "ScratchFolder.h"
#include "net/base/UniqueFd.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvex::launch {
namespace {

bool VncpasswdInstalled() {
    return std::system("command -v vncpasswd >/dev/null 2>&1") == 0;
}

using test::Scratch;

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
    EXPECT_EQ(read.value->Text(), c.expected);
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
    EXPECT_EQ(read.value->Text(), "first");
}

// A path the test makes into something that holds no password; what it returns stays open
// until the read is over.
struct RefusedCase {
    const char* name;
    std::function<net::UniqueFd(const std::string& path)> make;
    std::string reason; // after the file's name
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedPasswordFile : public ::testing::TestWithParam<RefusedCase> {};

// Each is refused at once with what is wrong, and nothing waits for a writer.
TEST_P(RefusedPasswordFile, SaysWhatIsWrong) {
    const RefusedCase& c = GetParam();
    Scratch scratch;
    const std::string path = scratch.Path("passwd");
    const net::UniqueFd held = c.make(path);
    const auto read = ReadVncPasswordFile(path);
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, "cannot read the password file " + path + c.reason);
}

net::UniqueFd MakeNothing(const std::string&) {
    return {};
}

net::UniqueFd MakeShortFile(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "1234567";
    return {};
}

net::UniqueFd MakeDirectory(const std::string& path) {
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    return {};
}

net::UniqueFd MakeFifo(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return {};
}

// Eight bytes wait in a FIFO that a writer holds open: were it read, it would give them.
net::UniqueFd MakeFedFifo(const std::string& path) {
    MakeFifo(path);
    net::UniqueFd writer(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_TRUE(writer);
    EXPECT_EQ(::write(writer.get(), "12345678", 8), 8);
    return writer;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPasswordFile,
    ::testing::Values(RefusedCase{"missing", MakeNothing, ""},
                      RefusedCase{"shorter_than_eight_bytes", MakeShortFile,
                                  " (shorter than 8 bytes)"},
                      RefusedCase{"directory", MakeDirectory, " (not a regular file)"},
                      RefusedCase{"fifo_without_writer", MakeFifo, " (not a regular file)"},
                      RefusedCase{"fifo_with_a_writer", MakeFedFifo, " (not a regular file)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The read runs in a child of the test, so that the test binary stays as it was.
TEST(VncPasswordFile, ReadingOneKeepsTheProcessOutOfCoreDumps) {
    Scratch scratch;
    const std::string file = scratch.Path("passwd");
    std::ofstream(file, std::ios::binary) << "8 bytes!";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool read = ReadVncPasswordFile(file).value.has_value();
        ::_exit(read && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the process can still dump its core";
}

} // namespace
} // namespace corvex::launch
