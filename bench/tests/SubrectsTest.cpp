/*
 * Checks FindSubrects, which returns sub-rectangles positioned relative to the given area.
 * ExpectCovers paints every returned sub-rectangle onto a buffer filled with the most frequent
 * value and compares it pixel by pixel with the image. The remaining tests check that identical
 * runs merge into one rectangle and that the limit bounds the list's size.
 */
#include "streams/Subrects.h"

#include <gtest/gtest.h>
#include <random>

namespace corvex::bench {
namespace {

// Painting the sub-rectangles over the background must give back the area exactly.
void ExpectCovers(const support::PixelImage& image, const support::Rect& area) {
    const std::uint32_t background = MostFrequentValue(image, area);
    const std::vector<support::Subrect> subrects =
        support::FindSubrects(image, area, background, 1u << 20);
    std::vector<std::uint32_t> painted(static_cast<std::size_t>(area.w) * area.h, background);
    for (const support::Subrect& s : subrects) {
        ASSERT_GE(s.x, 0);
        ASSERT_GE(s.y, 0);
        ASSERT_LE(s.x + s.w, area.w);
        ASSERT_LE(s.y + s.h, area.h);
        for (int y = s.y; y < s.y + s.h; ++y) {
            for (int x = s.x; x < s.x + s.w; ++x)
                painted[static_cast<std::size_t>(y) * area.w + x] = s.value;
        }
    }
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x)
            ASSERT_EQ(painted[static_cast<std::size_t>(y) * area.w + x],
                      image.At(area.x + x, area.y + y))
                << "at " << x << "," << y;
    }
}

TEST(SubrectsTest, PaintedSubrectsRebuildRandomAreas) {
    std::mt19937 random(42);
    for (int colours : {1, 2, 3, 16}) {
        support::PixelImage image{37, 23, {}};
        for (int i = 0; i < image.width * image.height; ++i)
            image.values.push_back(random() % colours == 0 ? 1 + random() % colours : 0);
        ExpectCovers(image, {0, 0, 37, 23});
        // A 16 x 16 area away from the origin checks that positions are relative to the area.
        ExpectCovers(image, {5, 3, 16, 16});
    }
}

TEST(SubrectsTest, IdenticalRunsMergeDownwards) {
    support::PixelImage image{8, 4, std::vector<std::uint32_t>(32, 0)};
    for (int y = 0; y < 3; ++y) {
        for (int x = 2; x < 5; ++x)
            image.values[static_cast<std::size_t>(y) * 8 + x] = 9;
    }
    // A 3 x 3 block of 9 at columns 2 to 4 and rows 0 to 2: its three equal row runs must join
    // into one sub-rectangle.
    const std::vector<support::Subrect> subrects =
        support::FindSubrects(image, {0, 0, 8, 4}, 0, 10);
    ASSERT_EQ(subrects.size(), 1u);
    EXPECT_EQ(subrects[0].x, 2);
    EXPECT_EQ(subrects[0].w, 3);
    EXPECT_EQ(subrects[0].h, 3);
}

TEST(SubrectsTest, StopsSoonAfterTheLimit) {
    support::PixelImage image{16, 16, {}};
    for (int i = 0; i < 256; ++i)
        image.values.push_back(static_cast<std::uint32_t>(i));
    // 256 distinct values with a limit of 20: the list may pass the limit, but here by no more
    // than 16.
    EXPECT_LE(support::FindSubrects(image, {0, 0, 16, 16}, 0, 20).size(), 36u);
}

} // namespace
} // namespace corvex::bench
