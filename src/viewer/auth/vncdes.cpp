#include "viewer/auth/vncdes.h"

#include <bit>

namespace corvex::viewer {

namespace {

using Word = std::uint32_t;

// Bit positions below count from 1 at the most significant bit, as the standard does.

constexpr int PermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                     10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                     63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                     14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr int PermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations of C and D before each round, accumulated.
constexpr int TotalRotation[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};

constexpr int Permutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t SBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

using SpTable = std::array<std::array<Word, 64>, 8>;

// The rounds keep both halves rotated left by one bit, which puts the expansion's 6-bit
// groups on byte lanes: S-boxes 2, 4, 6, 8 read the half as it is, S-boxes 1, 3, 5, 7 read
// it rotated right by four. Each table entry is one S-box output already through the
// permutation and rotated the same way, so a round ORs eight look-ups.
constexpr SpTable MakeSpTable() {
    SpTable table{};
    for (int box = 0; box < 8; ++box) {
        for (int input = 0; input < 64; ++input) {
            const int row = ((input >> 4) & 2) | (input & 1);
            const int column = (input >> 1) & 15;
            const Word output = Word{SBoxes[box][row][column]} << (28 - 4 * box);
            Word permuted = 0;
            for (int i = 0; i < 32; ++i) {
                if (output & (Word{1} << (32 - Permutation[i]))) {
                    permuted |= Word{1} << (31 - i);
                }
            }
            table[box][input] = std::rotl(permuted, 1);
        }
    }
    return table;
}

constexpr SpTable Sp = MakeSpTable();

// Key bit n (1..64): the key bytes in order, each read from its least significant bit.
constexpr bool KeyBit(const std::uint8_t* key, int n) {
    return (key[(n - 1) / 8] >> ((n - 1) % 8)) & 1;
}

// Exchanges the bits of a selected by mask << shift with the bits of b selected by mask.
constexpr void SwapBits(Word& a, Word& b, int shift, Word mask) {
    const Word t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

constexpr void InitialPermutation(Word& l, Word& r) {
    SwapBits(l, r, 4, 0x0F0F0F0F);
    SwapBits(l, r, 16, 0x0000FFFF);
    SwapBits(r, l, 2, 0x33333333);
    SwapBits(r, l, 8, 0x00FF00FF);
    SwapBits(l, r, 1, 0x55555555);
}

constexpr void FinalPermutation(Word& l, Word& r) {
    SwapBits(l, r, 1, 0x55555555);
    SwapBits(r, l, 8, 0x00FF00FF);
    SwapBits(r, l, 2, 0x33333333);
    SwapBits(l, r, 16, 0x0000FFFF);
    SwapBits(l, r, 4, 0x0F0F0F0F);
}

Word LoadBig(const std::uint8_t* p) {
    return (Word{p[0]} << 24) | (Word{p[1]} << 16) | (Word{p[2]} << 8) | p[3];
}

void StoreBig(Word v, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

Word Feistel(Word half, const Word* subkey) {
    const Word even = std::rotr(half, 4) ^ subkey[0];
    const Word odd = half ^ subkey[1];
    return Sp[0][(even >> 24) & 63] | Sp[2][(even >> 16) & 63] | Sp[4][(even >> 8) & 63] |
           Sp[6][even & 63] | Sp[1][(odd >> 24) & 63] | Sp[3][(odd >> 16) & 63] |
           Sp[5][(odd >> 8) & 63] | Sp[7][odd & 63];
}

} // namespace

DesKeySchedule DesKeySetup(const std::uint8_t* key, std::uint16_t mode) {
    bool chosen[56] = {};
    for (int i = 0; i < 56; ++i) {
        chosen[i] = KeyBit(key, PermutedChoice1[i]);
    }
    DesKeySchedule schedule;
    for (int round = 0; round < 16; ++round) {
        const int shift = TotalRotation[round];
        // Bit n (1..56) of C and D after rotating each 28-bit half left by shift.
        const auto rotated = [&](int n) {
            const int half = n <= 28 ? 0 : 28;
            return chosen[half + (n - 1 - half + shift) % 28];
        };
        Word words[2] = {0, 0};
        for (int group = 0; group < 8; ++group) {
            Word bits = 0;
            for (int i = 0; i < 6; ++i) {
                bits = (bits << 1) | Word{rotated(PermutedChoice2[6 * group + i])};
            }
            const int lane = 3 - group / 2;
            words[group % 2] |= bits << (8 * lane);
        }
        const int slot = mode == DesModeDecrypt ? 15 - round : round;
        schedule.words[2 * slot] = words[0];
        schedule.words[2 * slot + 1] = words[1];
    }
    return schedule;
}

void DesEncryptBlock(const DesKeySchedule& schedule, const std::uint8_t* input,
                     std::uint8_t* output) {
    Word l = LoadBig(input);
    Word r = LoadBig(input + 4);
    InitialPermutation(l, r);
    l = std::rotl(l, 1);
    r = std::rotl(r, 1);
    for (int round = 0; round < 16; round += 2) {
        l ^= Feistel(r, &schedule.words[2 * round]);
        r ^= Feistel(l, &schedule.words[2 * round + 2]);
    }
    // The last round does not swap: the output is R16 then L16.
    Word first = std::rotr(r, 1);
    Word second = std::rotr(l, 1);
    FinalPermutation(first, second);
    StoreBig(first, output);
    StoreBig(second, output + 4);
}

} // namespace corvex::viewer
