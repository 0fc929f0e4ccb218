/*
 * Tests that the --x509ca option of ParseViewerArguments takes a readable regular file. A missing
 * file, a folder, a named pipe or an unreadable file each gives a usage error naming the path and
 * the reason. SetUp makes all four objects in a fresh scratch folder before each test.
 * ParseWithCaFile builds a three-argument command line that points at one of them.
 */
#include "ScratchFolder.h"
#include "launch/ViewerArguments.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvex::launch {
namespace {

// A scratch folder holding a PEM file, a folder, a named pipe and a file nobody may read.
class CaFileArgumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only a PEM opening line is written; the accepting test checks that the path is taken,
        // not what the file holds.
        std::ofstream(scratch_.Path("ca.pem")) << "-----BEGIN CERTIFICATE-----\n";
        // Mode 0 below removes every permission bit, which root ignores; hence the skip in the
        // unreadable-file test.
        std::ofstream(scratch_.Path("locked.pem")) << "-----BEGIN CERTIFICATE-----\n";
        ::chmod(scratch_.Path("locked.pem").c_str(), 0);
        ::mkdir(scratch_.Path("folder").c_str(), 0700);
        ::mkfifo(scratch_.Path("pipe").c_str(), 0600);
    }

    ParseResult<ViewerArguments> ParseWithCaFile(const std::string& name) const {
        std::string program = "corvex-viewer";
        std::string option = "--x509ca";
        std::string path = scratch_.Path(name);
        // The strings are locals so that data() gives writable char pointers; argv ends in a null
        // pointer as a C main's does, and the count of 3 leaves it out.
        std::vector<char*> argv = {program.data(), option.data(), path.data(), nullptr};
        return ParseViewerArguments(3, argv.data());
    }

    std::string Path(const std::string& name) const { return scratch_.Path(name); }

private:
    Scratch scratch_;
};

TEST_F(CaFileArgumentTest, AReadableFileIsTaken) {
    const auto parsed = ParseWithCaFile("ca.pem");
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ(parsed.value->connection.x509CaFile, Path("ca.pem"));
}

TEST_F(CaFileArgumentTest, AMissingFileIsAUsageError) {
    const auto parsed = ParseWithCaFile("none.pem");
    EXPECT_FALSE(parsed.value);
    EXPECT_EQ(parsed.error,
              "cannot read the CA file " + Path("none.pem") + " (no such file or directory)");
}

// Neither is a file of certificates; the pipe is not waited on.
TEST_F(CaFileArgumentTest, AFolderOrAPipeIsAUsageError) {
    for (const char* name : {"folder", "pipe"}) {
        const auto parsed = ParseWithCaFile(name);
        EXPECT_FALSE(parsed.value) << name;
        EXPECT_EQ(parsed.error, "cannot read the CA file " + Path(name) + " (not a regular file)");
    }
}

TEST_F(CaFileArgumentTest, AFileThatCannotBeReadIsAUsageError) {
    // Root can read regardless of mode bits, so the permission error could not occur.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const auto parsed = ParseWithCaFile("locked.pem");
    EXPECT_FALSE(parsed.value);
    EXPECT_EQ(parsed.error,
              "cannot read the CA file " + Path("locked.pem") + " (permission denied)");
}

} // namespace
} // namespace corvex::launch
