/*
 * Tests CertificateStore, a per-user file of lines holding host, port and fingerprint. It also
 * tests NormalizeFingerprint on the spellings it must accept or refuse. Each store test makes a
 * store on a path in a fresh scratch folder and drives it through TrustAlways, which returns
 * nullopt on success or an error text, and Lookup, which reports Matches, Changed or Unknown.
 * Helpers read and write the file directly to plant damaged contents, check its mode, and count
 * the entries beside it to show no temporary file remains. EnvironmentValue sets variables for a
 * scope so DefaultFile can be checked under several settings.
 */
#include "launch/CertificateStore.h"

#include "ScratchFolder.h"
#include "launch/CertificateFingerprint.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace corvex::launch {
namespace {

// A fingerprint in the normal spelling whose every byte is the hex pair given.
std::string PairsOf(const char* pair) {
    // Joins 32 copies of the pair with colons; a two-character pair gives 95 characters.
    std::string text = pair;
    for (int i = 1; i < 32; ++i)
        text += std::string(":") + pair;
    return text;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The temporary stream truncates any existing file before writing.
void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// How many files the folder of this one holds, this one included.
std::ptrdiff_t FilesBeside(const std::filesystem::path& file) {
    // Counts entries of every kind in the parent folder, without looking inside subfolders.
    const std::filesystem::directory_iterator folder(file.parent_path());
    return std::distance(begin(folder), end(folder));
}

// Sets an environment variable for the life of the object.
class EnvironmentValue {
public:
    // The old value is saved before the change; a null value unsets the variable instead of
    // setting it.
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it had none before.
    ~EnvironmentValue() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the same variable a second time.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

struct FingerprintSpelling {
    const char* name;
    std::string text;
    std::optional<std::string> normal;
};

void PrintTo(const FingerprintSpelling& c, std::ostream* out) {
    *out << c.name;
}

class FingerprintSpellingTest : public ::testing::TestWithParam<FingerprintSpelling> {};

TEST_P(FingerprintSpellingTest, ReadsEachSpellingOrNone) {
    EXPECT_EQ(NormalizeFingerprint(GetParam().text), GetParam().normal);
}

// Thirty-two pairs mixing digits and letters, 95 characters with colons.
const std::string MixedDigits =
    "01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:"
    "CD:EF";

// OneDigitShort drops the first character. ColonMisplaced prepends 0 and keeps 94 characters, so
// the length stays 95 but every colon shifts by one. OtherSeparator replaces the first colon with
// a dash. Sha1Length keeps 59 characters, twenty pairs.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FingerprintSpellingTest,
    ::testing::Values(
        FingerprintSpelling{"Normal", MixedDigits, MixedDigits},
        FingerprintSpelling{"LowerCase",
                            "01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:"
                            "ab:cd:ef:01:23:45:67:89:ab:cd:ef",
                            MixedDigits},
        FingerprintSpelling{"NoColons",
                            "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789AbCdEf",
                            MixedDigits},
        FingerprintSpelling{"Empty", "", std::nullopt},
        FingerprintSpelling{"OneDigitShort", MixedDigits.substr(1), std::nullopt},
        FingerprintSpelling{"NotHex", PairsOf("GG"), std::nullopt},
        FingerprintSpelling{"ColonMisplaced", "0" + MixedDigits.substr(0, 94), std::nullopt},
        FingerprintSpelling{"OtherSeparator", std::string(MixedDigits).replace(2, 1, "-"),
                            std::nullopt},
        FingerprintSpelling{"Sha1Length", MixedDigits.substr(0, 59), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Host case and fingerprint spelling do not matter, but host and port both form the key; a
// different fingerprint for a known key gives Changed along with the one stored.
TEST(CertificateStoreTest, TrustedCertificateIsFoundAgain) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    ASSERT_EQ(store.TrustAlways("Server.Example", 5901, PairsOf("AB")), std::nullopt);

    EXPECT_EQ(store.Lookup("Server.Example", 5901, PairsOf("AB")).trust, StoredTrust::Matches);
    EXPECT_EQ(store.Lookup("server.example", 5901, PairsOf("ab")).trust, StoredTrust::Matches);
    EXPECT_EQ(store.Lookup("server.example", 5902, PairsOf("AB")).trust, StoredTrust::Unknown);
    EXPECT_EQ(store.Lookup("other.example", 5901, PairsOf("AB")).trust, StoredTrust::Unknown);
    const TrustLookup changed = store.Lookup("server.example", 5901, PairsOf("CD"));
    EXPECT_EQ(changed.trust, StoredTrust::Changed);
    EXPECT_EQ(changed.storedFingerprint, PairsOf("AB"));
}

// The absent folder does not stop TrustAlways, so it makes the folder before writing.
TEST(CertificateStoreTest, NoFileKnowsNoCertificate) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("absent/store"));
    EXPECT_EQ(store.Lookup("host", 5900, PairsOf("AB")).trust, StoredTrust::Unknown);
    ASSERT_EQ(store.TrustAlways("host", 5900, PairsOf("AB")), std::nullopt);
    EXPECT_EQ(store.Lookup("host", 5900, PairsOf("AB")).trust, StoredTrust::Matches);
}

// A.EXAMPLE replaces the a.example line, since hosts match regardless of case; the new line keeps
// the spelling given and is written before the others.
TEST(CertificateStoreTest, NewCertificateReplacesTheOldOneAndComesFirst) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    ASSERT_EQ(store.TrustAlways("a.example", 5900, PairsOf("11")), std::nullopt);
    ASSERT_EQ(store.TrustAlways("b.example", 5900, PairsOf("22")), std::nullopt);
    ASSERT_EQ(store.TrustAlways("A.EXAMPLE", 5900, PairsOf("33")), std::nullopt);

    EXPECT_EQ(store.Lookup("a.example", 5900, PairsOf("33")).trust, StoredTrust::Matches);
    EXPECT_EQ(store.Lookup("b.example", 5900, PairsOf("22")).trust, StoredTrust::Matches);
    const std::string text = ReadWhole(store.File());
    EXPECT_EQ(text.find(PairsOf("11")), std::string::npos);
    EXPECT_LT(text.find("A.EXAMPLE 5900 " + PairsOf("33")),
              text.find("b.example 5900 " + PairsOf("22")));
}

// A file planted with mode 0644 ends with 0600 after TrustAlways writes it; the mask also covers
// the setuid, setgid and sticky bits.
TEST(CertificateStoreTest, FileIsTheUsersAlone) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    WriteWhole(store.File(), "");
    ASSERT_EQ(::chmod(store.File().c_str(), 0644), 0);
    ASSERT_EQ(store.TrustAlways("host", 5900, PairsOf("AB")), std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat(store.File().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Written whole beside the old file and put in its place: a reader of the old file keeps
// reading all of it, and nothing is left beside the file.
TEST(CertificateStoreTest, FileIsReplacedWholeNeverRewritten) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    ASSERT_EQ(store.TrustAlways("first", 5900, PairsOf("11")), std::nullopt);
    const std::string before = ReadWhole(store.File());
    std::ifstream oldReader(store.File(), std::ios::binary);
    ASSERT_EQ(store.TrustAlways("second", 5900, PairsOf("22")), std::nullopt);

    std::ostringstream seenByOldReader;
    seenByOldReader << oldReader.rdbuf();
    EXPECT_EQ(seenByOldReader.str(), before);
    EXPECT_NE(ReadWhole(store.File()), before);
    EXPECT_EQ(FilesBeside(store.File()), 1);
}

// A folder in place of the file makes writing fail; the error names the path, and no partial file
// is left beside it.
TEST(CertificateStoreTest, FailedWriteLeavesNothingBehind) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    std::filesystem::create_directory(store.File());
    const std::optional<std::string> error = store.TrustAlways("host", 5900, PairsOf("AB"));
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(store.File().string()), std::string::npos) << *error;
    EXPECT_EQ(FilesBeside(store.File()), 1);
}

// Each host is refused: empty, with a space, a newline or a tab, starting with a hash, or 256
// characters long. A bad fingerprint is refused too, and the file is never created.
TEST(CertificateStoreTest, HostThatCannotStandOnALineIsNotStored) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    for (const std::string& host : std::vector<std::string>{
             "", "two words", "line\nbreak", "#comment", "tab\there", std::string(256, 'h')}) {
        EXPECT_TRUE(store.TrustAlways(host, 5900, PairsOf("AB")).has_value()) << host;
    }
    EXPECT_TRUE(store.TrustAlways("host", 5900, "not a fingerprint").has_value());
    EXPECT_FALSE(std::filesystem::exists(store.File()));
}

struct DamagedStore {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamagedStore& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStoreTest : public ::testing::TestWithParam<DamagedStore> {};

// Whatever stands around it, the one good line is found, and a rewrite keeps it.
TEST_P(DamagedStoreTest, GoodLineIsStillFound) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    const std::string good = "good.example 5900 " + PairsOf("AB") + "\n";
    // The same damage is written on both sides of the good line.
    WriteWhole(store.File(), GetParam().bytes + "\n" + good + GetParam().bytes);

    EXPECT_EQ(store.Lookup("good.example", 5900, PairsOf("AB")).trust, StoredTrust::Matches);
    ASSERT_EQ(store.TrustAlways("new.example", 5900, PairsOf("CD")), std::nullopt);
    EXPECT_EQ(store.Lookup("good.example", 5900, PairsOf("AB")).trust, StoredTrust::Matches);
    EXPECT_EQ(store.Lookup("new.example", 5900, PairsOf("CD")).trust, StoredTrust::Matches);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedStoreTest,
    ::testing::Values(DamagedStore{"Binary", std::string("\0\xff\x01\x80 5900 \0", 11)},
                      DamagedStore{"TooManyWords", "good.example 5900 " + PairsOf("CD") + " more"},
                      DamagedStore{"TooFewWords", "good.example 5900"},
                      DamagedStore{"PortNotAPort", "good.example 99999 " + PairsOf("CD")},
                      DamagedStore{"PortNotANumber", "good.example 59x0 " + PairsOf("CD")},
                      DamagedStore{"FingerprintCut",
                                   "good.example 5900 " + PairsOf("CD").substr(3)},
                      DamagedStore{"CarriageReturns", "\r\r\n\r"},
                      DamagedStore{"LongLine", std::string(200000, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// MaxFileBytes newlines come first, so the good line starts exactly at the limit and must go
// unread.
TEST(CertificateStoreTest, NoMoreThanTheLimitIsRead) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    WriteWhole(store.File(), std::string(CertificateStore::MaxFileBytes, '\n') +
                                 "late.example 5900 " + PairsOf("AB") + "\n");
    EXPECT_EQ(store.Lookup("late.example", 5900, PairsOf("AB")).trust, StoredTrust::Unknown);
}

// A named pipe in place of the file gives Unknown without blocking, and TrustAlways reports an
// error instead of writing into it.
TEST(CertificateStoreTest, FifoInPlaceIsNotWaitedFor) {
    test::Scratch scratch;
    const CertificateStore store(scratch.Path("store"));
    ASSERT_EQ(::mkfifo(store.File().c_str(), 0600), 0);
    EXPECT_EQ(store.Lookup("host", 5900, PairsOf("AB")).trust, StoredTrust::Unknown);
    EXPECT_TRUE(store.TrustAlways("host", 5900, PairsOf("AB")).has_value());
}

// An absolute XDG_CONFIG_HOME is used as given. An unset, empty or relative one falls back to
// HOME's .config folder. The inner scope puts XDG_CONFIG_HOME back before HOME is changed.
TEST(CertificateStoreTest, KeptBesideTheRememberedServers) {
    {
        const EnvironmentValue config("XDG_CONFIG_HOME", "/xdg/config");
        EXPECT_EQ(CertificateStore::DefaultFile(), "/xdg/config/Corvex/trusted-certificates");
    }
    const EnvironmentValue home("HOME", "/home/someone");
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        const EnvironmentValue config("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(CertificateStore::DefaultFile(),
                  "/home/someone/.config/Corvex/trusted-certificates");
    }
}

} // namespace
} // namespace corvex::launch
