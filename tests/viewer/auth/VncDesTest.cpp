/*
 * Checks the VNC flavour of DES and the challenge response built on it. Standard DES known answers
 * become VNC keys by reversing the bits of each key byte. They are then encrypted and decrypted
 * through DesKeySetup and DesEncryptBlock. EncryptChallenge is checked for how it forms its key
 * from a password and for encrypting the two 8-byte halves separately. It is also compared with
 * the system openssl on seeded random inputs, a test that is skipped when openssl cannot run DES.
 */
#include "viewer/auth/vncdes.h"

#include "viewer/auth/VncAuth.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace corvex::viewer {
namespace {

using Block = std::array<std::uint8_t, 8>;

// Parses the first 16 hex digits, two per byte, high digit first; a shorter string makes substr or
// stoul throw.
Block FromHex(const std::string& hex) {
    Block b{};
    for (std::size_t i = 0; i < 8; ++i) {
        b[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
    return b;
}

// Gives two lower-case digits per byte, so results compare equal to the lower-case vectors; digits
// holds the two characters plus snprintf's terminating zero.
std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
    std::string hex;
    char digits[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        hex += digits;
    }
    return hex;
}

// Bit i of b lands in bit 7 - i of the result, so 0x01 gives 0x80 and 0x03 gives 0xC0; applying it
// twice gives back the original byte.
std::uint8_t Reversed(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = static_cast<std::uint8_t>(r << 1 | ((b >> i) & 1));
    }
    return r;
}

// The key that gives standard DES under `standardKey`.
Block VncKeyFor(const Block& standardKey) {
    Block key;
    for (std::size_t i = 0; i < 8; ++i) {
        key[i] = Reversed(standardKey[i]);
    }
    return key;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published standard DES known answers (the worked example and NIST known-answer tests).
constexpr KnownAnswer StandardVectors[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
};

// The reversed key must give the published ciphertext, and decrypting that output into the same
// buffer it reads from must restore the plaintext, so input and output may alias.
TEST(VncDesTest, MatchesStandardDesWithEveryKeyByteBitReversed) {
    for (const KnownAnswer& v : StandardVectors) {
        const Block key = VncKeyFor(FromHex(v.key));
        const Block plain = FromHex(v.plain);
        Block out{};
        DesEncryptBlock(DesKeySetup(key.data(), DesModeEncrypt), plain.data(), out.data());
        EXPECT_EQ(ToHex(out.data(), 8), v.cipher) << v.key;

        DesEncryptBlock(DesKeySetup(key.data(), DesModeDecrypt), out.data(), out.data());
        EXPECT_EQ(ToHex(out.data(), 8), v.plain) << "decrypting in place, key " << v.key;
    }
}

// Each mode value tried here is expected to set up the same encrypting schedule as DesModeEncrypt.
TEST(VncDesTest, ModesOtherThanDecryptEncrypt) {
    const Block key = FromHex("0123456789abcdef");
    const Block plain = FromHex("4e6f772069732074");
    Block expected{}, out{};
    DesEncryptBlock(DesKeySetup(key.data(), DesModeEncrypt), plain.data(), expected.data());
    for (const std::uint16_t mode : {2, 0x100, 0xFFFF}) {
        DesEncryptBlock(DesKeySetup(key.data(), mode), plain.data(), out.data());
        EXPECT_EQ(out, expected) << mode;
    }
}

VncChallenge ChallengeOf(std::uint8_t (*byte)(int)) {
    VncChallenge c;
    for (int i = 0; i < 16; ++i) {
        c[i] = byte(i);
    }
    return c;
}

// Bytes 0x00, 0x11, 0x22 up to 0xFF: for i = 15, i * 17 is 255, so no value wraps.
const VncChallenge Counting = ChallengeOf([](int i) { return std::uint8_t(i * 17); });

TEST(VncAuthTest, KnownResponse) {
    // Computed independently with a standard DES and the key bytes bit-reversed.
    const VncChallenge response = EncryptChallenge("password", Counting);
    EXPECT_EQ(ToHex(response.data(), 16), "b7b9c87777661a7a2299733209bfdfce");
    const VncChallenge zeros{};
    EXPECT_EQ(ToHex(EncryptChallenge("", Counting).data(), 16), "74f4ae777aa431e89ca4757b2414f4d7");
    EXPECT_NE(EncryptChallenge("", zeros), zeros);
}

TEST(VncAuthTest, KeyIsTheFirstEightPasswordBytesZeroPadded) {
    using namespace std::string_literals;
    EXPECT_EQ(EncryptChallenge("", Counting), EncryptChallenge("\0\0\0\0\0\0\0\0"s, Counting));
    EXPECT_EQ(EncryptChallenge("abc", Counting), EncryptChallenge("abc\0\0\0\0\0"s, Counting));
    // Bytes past the eighth are dropped, while a change in the eighth byte itself alters the
    // response.
    EXPECT_EQ(EncryptChallenge("abcdefgh", Counting), EncryptChallenge("abcdefghXYZ", Counting));
    EXPECT_NE(EncryptChallenge("abcdefgh", Counting), EncryptChallenge("abcdefgi", Counting));
    EXPECT_NE(EncryptChallenge("a\0b"s, Counting), EncryptChallenge("a"s, Counting))
        << "a zero byte inside the password is an ordinary key byte";
}

// DesKeySetup takes standard key bytes bit-reversed, so a VNC byte's top bit becomes bit 0 of a
// standard key byte, the parity bit that standard DES ignores; setting or clearing it leaves the
// response unchanged.
TEST(VncAuthTest, TopBitOfEachKeyByteHasNoEffect) {
    EXPECT_EQ(EncryptChallenge("secret", Counting), EncryptChallenge("s\xe5\x63r\xe5t", Counting));
    EXPECT_EQ(EncryptChallenge("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f", Counting),
              EncryptChallenge("\xff\xff\xff\xff\xff\xff\xff\xff", Counting));
}

// Each half of this challenge is 0, 1, 2, 0, 4, 5, 6, 7. Equal halves must give equal response
// halves, which needs each half encrypted on its own, and the zero at index 3 must not cut the
// input short.
TEST(VncAuthTest, HalvesAreEncryptedIndependentlyAndZeroBytesKept) {
    const VncChallenge twice =
        ChallengeOf([](int i) { return std::uint8_t(i % 8 == 3 ? 0 : i % 8); });
    const VncChallenge response = EncryptChallenge("pw", twice);
    EXPECT_TRUE(std::equal(response.begin(), response.begin() + 8, response.begin() + 8));

    // Find a challenge whose response holds a zero byte: all 16 bytes still come back.
    VncChallenge challenge{};
    // Only the first two bytes vary, so the last eight stay zero in every try; after 4096 tries
    // the test gives up.
    for (int n = 0; n < 4096; ++n) {
        challenge[0] = static_cast<std::uint8_t>(n);
        challenge[1] = static_cast<std::uint8_t>(n >> 8);
        const VncChallenge r = EncryptChallenge("zero", challenge);
        if (std::find(r.begin(), r.end(), 0) != r.end()) {
            // The password's VNC-form key goes straight into DesKeySetup without reversal.
            // Encrypting the zero second half directly must reproduce bytes 8 to 15 of a response
            // holding a zero byte, so nothing after a zero is lost.
            const Block key{'z', 'e', 'r', 'o', 0, 0, 0, 0};
            Block second{};
            DesEncryptBlock(DesKeySetup(key.data(), DesModeEncrypt), challenge.data() + 8,
                            second.data());
            EXPECT_TRUE(std::equal(second.begin(), second.end(), r.begin() + 8));
            return;
        }
    }
    FAIL() << "no response with a zero byte found";
}

// A system DES, when the machine has one, as an independent check on random keys.
class OpensslDes {
public:
    // The directory is named by process id, so test binaries running side by side do not share
    // files; the destructor removes it with its contents.
    OpensslDes()
        : dir_(std::filesystem::temp_directory_path() / ("vncdes-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~OpensslDes() { std::filesystem::remove_all(dir_); }

    // Standard DES-ECB of `data` under `key`; empty when no system DES is available.
    std::string Encrypt(const Block& key, const std::uint8_t* data, std::size_t n) {
        {
            std::ofstream(dir_ / "in", std::ios::binary)
                .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
        }
        // ECB without padding maps the 16 input bytes to exactly 16 output bytes, each 8-byte
        // block alone; the paths are single-quoted and error output is discarded.
        const std::string command = "openssl enc -provider legacy -provider default -des-ecb "
                                    "-nopad -K " +
                                    ToHex(key.data(), 8) + " -in '" + (dir_ / "in").string() +
                                    "' -out '" + (dir_ / "out").string() + "' 2>/dev/null";
        // Any nonzero status, such as no openssl or no DES in it, gives the empty string the
        // caller treats as a skip.
        if (std::system(command.c_str()) != 0) {
            return {};
        }
        std::ifstream out(dir_ / "out", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(out)), {});
        return ToHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

private:
    std::filesystem::path dir_;
};

// Password lengths 0 to 11 cover empty, short and longer-than-eight passwords with any byte
// values; the fixed seed repeats the same inputs on every run.
TEST(VncAuthTest, AgreesWithTheSystemDesOnRandomPasswordsAndChallenges) {
    OpensslDes openssl;
    std::mt19937 random(46);
    for (int round = 0; round < 8; ++round) {
        std::string password(static_cast<std::size_t>(random() % 12), '\0');
        for (char& c : password) {
            c = static_cast<char>(random());
        }
        VncChallenge challenge;
        for (auto& b : challenge) {
            b = static_cast<std::uint8_t>(random());
        }
        Block key{};
        for (std::size_t i = 0; i < 8 && i < password.size(); ++i) {
            key[i] = static_cast<std::uint8_t>(password[i]);
        }
        // Bit reversal undoes itself, so VncKeyFor here turns the VNC key into the standard one
        // openssl needs.
        const std::string expected = openssl.Encrypt(VncKeyFor(key), challenge.data(), 16);
        if (expected.empty()) {
            GTEST_SKIP() << "no openssl with DES on this machine";
        }
        EXPECT_EQ(ToHex(EncryptChallenge(password, challenge).data(), 16), expected);
    }
}

} // namespace
} // namespace corvex::viewer
