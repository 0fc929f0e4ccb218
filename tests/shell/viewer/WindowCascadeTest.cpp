/*
 * Table-driven checks of CascadePosition against a 1024 x 740 area with a step of 20. Each case
 * gives the previous frame and the new frame's size, and expects the next window either one step
 * down and right of the previous frame or, when it would not fit, at the area's top-left corner.
 * The cases carry their own names for gtest's output.
 */
#include "shell/viewer/WindowCascade.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace corvex::shell {
namespace {

const QRect Available(0, 0, 1024, 740);
constexpr int Step = 20;

struct CascadeCase {
    const char* name;
    QRect previousFrame;
    QSize frameSize;
    QPoint expected;
};

// gtest uses this to print a case by its name when a check fails.
void PrintTo(const CascadeCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowCascadeTest : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(WindowCascadeTest, PlacesTheNextWindow) {
    const CascadeCase& c = GetParam();
    EXPECT_EQ(CascadePosition(c.previousFrame, c.frameSize, Step, Available), c.expected);
}

// At x 602 the next frame starts at 622 and ends at 622 + 402 = 1024, exactly the area's width, so
// it fits. At 603 it would end at 1025 and wraps back. Below y 400 it would end at 420 + 321 =
// 741, past 740, and wraps back.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowCascadeTest,
    ::testing::Values(
        CascadeCase{"OneStepDownAndRight", {300, 200, 402, 321}, {402, 321}, {320, 220}},
        CascadeCase{"ReachingTheRightEdgeExactly", {602, 200, 402, 321}, {402, 321}, {622, 220}},
        CascadeCase{"PastTheRightEdgeWrapsBack", {603, 200, 402, 321}, {402, 321}, {0, 0}},
        CascadeCase{"PastTheBottomEdgeWrapsBack", {300, 400, 402, 321}, {402, 321}, {0, 0}},
        CascadeCase{"LargerThanTheAreaGoesToItsCorner", {0, 0, 402, 321}, {1100, 800}, {0, 0}}),
    [](const ::testing::TestParamInfo<CascadeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell
