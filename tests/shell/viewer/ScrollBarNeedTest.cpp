/*
 * Checks NeededScrollBars on a 500 x 360 area with 15-pixel bars, where each bar's need depends on
 * the other. A frame that fits one way may stop fitting once the other bar takes its space, so
 * both bars are decided together.
 */
#include "shell/viewer/ScrollBarNeed.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::shell {
namespace {

constexpr int AreaWidth = 500;
constexpr int AreaHeight = 360;
// Bar is passed as both thicknesses, so each bar takes 15 pixels: 500 - 15 = 485 columns beside a
// vertical bar, and 360 - 15 = 345 rows above a horizontal one.
constexpr int Bar = 15; // the width of the vertical bar and the height of the horizontal one

struct NeedCase {
    const char* name;
    int frameWidth;
    int frameHeight;
    ScrollBarNeed expected;
};

void PrintTo(const NeedCase& c, std::ostream* out) {
    *out << c.name;
}

class ScrollBarNeedTest : public ::testing::TestWithParam<NeedCase> {};

TEST_P(ScrollBarNeedTest, DecidesBothBarsTogether) {
    const NeedCase& c = GetParam();
    EXPECT_EQ(NeededScrollBars(c.frameWidth, c.frameHeight, AreaWidth, AreaHeight, Bar, Bar),
              c.expected);
}

// WiderSoTheHorizontalBarTakesRows: at 501 wide the horizontal bar is needed, leaving 345 rows, so
// 350 high needs the vertical bar too, while 340 high does not. A 495 x 355 frame needs neither
// bar, because no bar is there to shrink the area.
INSTANTIATE_TEST_SUITE_P(
    Frames, ScrollBarNeedTest,
    ::testing::Values(NeedCase{"ExactlyTheArea", 500, 360, {false, false}},
                      NeedCase{"WithinTheAreaButNotBesideABar", 495, 355, {false, false}},
                      NeedCase{"WiderOnly", 501, 340, {true, false}},
                      NeedCase{"WiderSoTheHorizontalBarTakesRows", 501, 350, {true, true}},
                      NeedCase{"TallerOnly", 480, 361, {false, true}},
                      NeedCase{"TallerSoTheVerticalBarTakesColumns", 490, 361, {true, true}},
                      NeedCase{"LargerBothWays", 800, 600, {true, true}}),
    [](const ::testing::TestParamInfo<NeedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell
