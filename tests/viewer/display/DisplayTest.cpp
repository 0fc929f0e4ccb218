/*
 * Checks ViewDisplay against a RecordingHost that records each copy, stretched copy, invalidation
 * and scroll bar setting, along with the ratio and rectangle arithmetic behind stretched drawing.
 * ComputeStretchRatio reduces frame extent against control extent to lowest terms, and
 * MapStretchRect widens a frame rectangle to whole ratio steps and scales it onto the control. The
 * fixture shows a 1024 x 768 frame in an 800 x 600 control. Tests write the host's client size and
 * bar positions directly, as a window would, then read back what the display drew. Status texts
 * the display reports are collected through OnStatus.
 */
#include "host/RecordingHost.h"
#include "viewer/FrameBitmap.h"
#include "viewer/display/StretchRatio.h"
#include "viewer/display/ViewDisplay.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::viewer {
namespace {

using Copy = RecordingHost::Copy;
using Stretched = RecordingHost::Stretch;

// control and frame are extents along one axis. expected pairs frame pixels with control pixels in
// lowest terms, so control 800 over frame 1024 gives {32, 25}, both divided by 32.
struct RatioCase {
    int control;
    int frame;
    StretchRatio expected;
};

void PrintTo(const RatioCase& c, std::ostream* out) {
    *out << "control " << c.control << ", frame " << c.frame << ": " << c.expected.d << "/"
         << c.expected.n;
}

class StretchRatioTable : public testing::TestWithParam<RatioCase> {};

// Gives names such as Control800Frame1024, so each control and frame pair in a suite must differ.
std::string RatioName(const testing::TestParamInfo<RatioCase>& info) {
    return "Control" + std::to_string(info.param.control) + "Frame" +
           std::to_string(info.param.frame);
}

TEST_P(StretchRatioTable, GivesTheRatio) {
    const RatioCase& c = GetParam();
    // 341 and 1024 share no factor, so that case stays {1024, 341}, while 342 halves to {512,
    // 171}.
    EXPECT_EQ(ComputeStretchRatio(c.control, c.frame), c.expected)
        << "control " << c.control << " frame " << c.frame;
}

// The exact ratio in lowest terms, whether the control is smaller or larger than the frame.
INSTANTIATE_TEST_SUITE_P(
    ExactRatio, StretchRatioTable,
    testing::Values(RatioCase{800, 1024, {32, 25}}, RatioCase{600, 768, {32, 25}},
                    RatioCase{768, 1024, {4, 3}}, RatioCase{512, 1024, {2, 1}},
                    RatioCase{1024, 1024, {1, 1}}, RatioCase{342, 1024, {512, 171}},
                    RatioCase{31, 33, {33, 31}}, RatioCase{880, 1280, {16, 11}},
                    RatioCase{500, 800, {8, 5}}, RatioCase{1000, 1280, {32, 25}},
                    RatioCase{1280, 1024, {4, 5}}, RatioCase{2048, 1024, {1, 2}},
                    RatioCase{341, 1024, {1024, 341}}, RatioCase{256, 1024, {4, 1}},
                    RatioCase{1, 1024, {1024, 1}}),
    RatioName);

// A control beyond 16 bits is taken as 32767 pixels.
INSTANTIATE_TEST_SUITE_P(CappedControl, StretchRatioTable,
                         testing::Values(RatioCase{40000, 1024, {1024, 32767}}), RatioName);

// A zero or negative control extent, or a zero frame extent, leaves nothing to draw.
TEST(StretchRatio, NothingToShowWithoutExtent) {
    EXPECT_FALSE(ComputeStretchRatio(0, 1024).Drawable());
    EXPECT_FALSE(ComputeStretchRatio(-5, 1024).Drawable());
    EXPECT_FALSE(ComputeStretchRatio(800, 0).Drawable());
}

// The arguments are left, top, right, bottom. The source widens outward to multiples of 5: x 10 to
// 30 stays and y 3 to 7 becomes 0 to 10, giving {10, 0, 20, 10}. Scaling that by 4/5 gives the
// destination {8, 0, 16, 8}.
TEST(StretchMapping, AlignsTheRectangleToTheGrid) {
    const StretchMapping m = MapStretchRect(10, 3, 30, 7, {5, 4}, {5, 4});
    EXPECT_EQ(m.destination, (ViewRect{8, 0, 16, 8}));
    EXPECT_EQ(m.source, (ViewRect{10, 0, 20, 10}));
}

TEST(StretchMapping, WholeFrameAtFiveToFourReachesPastTheControl) {
    // 1024 rounds up to 1025 and 768 to 770, the next multiples of 5, so the destination is 1025 ×
    // 4 / 5 = 820 by 770 × 4 / 5 = 616.
    const StretchMapping m = MapStretchRect(0, 0, 1024, 768, {5, 4}, {5, 4});
    EXPECT_EQ(m.destination, (ViewRect{0, 0, 820, 616}));
    EXPECT_EQ(m.source, (ViewRect{0, 0, 1025, 770}));
}

// A desktop wider than 32767 pixels (a DesktopSize may announce one) still maps inside it.
TEST(StretchMapping, FramesWiderThanSixteenBitsMapInsideTheFrame) {
    // 1582 × 40 = 63280, so the horizontal ratio reduces to 40 frame pixels per control pixel, and
    // the vertical one is 1 to 1.
    const StretchRatio h = ComputeStretchRatio(1582, 63280);
    const StretchRatio v = ComputeStretchRatio(26, 26);
    for (const auto& [left, right] : {std::pair{0, 63280}, std::pair{60000, 60100}}) {
        SCOPED_TRACE(std::to_string(left) + " to " + std::to_string(right));
        const StretchMapping m = MapStretchRect(left, 0, right, 26, h, v);
        // The source may start no later than left and end past right by less than one frame step
        // d. The destination stays within one control step n of the control width.
        EXPECT_GE(m.source.x, 0);
        EXPECT_LE(m.source.x, left);
        EXPECT_GE(m.source.x + m.source.width, right);
        EXPECT_LT(m.source.x + m.source.width, right + h.d);
        EXPECT_GE(m.destination.x, 0);
        EXPECT_LE(m.destination.x + m.destination.width, 1582 + h.n);
    }
}

TEST(StretchMapping, UndrawableRatioMapsToNothing) {
    // The ratio {1, 0} is not drawable, so both rectangles come back empty.
    const StretchMapping m = MapStretchRect(0, 0, 1024, 768, {1, 0}, {5, 4});
    EXPECT_TRUE(m.destination.Empty());
    EXPECT_TRUE(m.source.Empty());
}

// Every control size maps the whole frame exactly onto the whole control.
TEST(StretchMapping, EveryControlSizeShowsTheWholeFrame) {
    // In lowest terms the frame and the control are the same multiple of the ratio's two numbers.
    // The frame's far edge therefore already lies on a step and lands exactly on the control's
    // edge, for every control from 1 to three times the frame, shrinking and enlarging.
    for (const int frame : {33, 1024, 1080}) {
        for (int control = 1; control <= 3 * frame; ++control) {
            const StretchRatio r = ComputeStretchRatio(control, frame);
            ASSERT_TRUE(r.Drawable()) << control << " over " << frame;
            const StretchMapping m = MapStretchRect(0, 0, frame, frame, r, r);
            EXPECT_EQ(m.destination, (ViewRect{0, 0, control, control}))
                << control << " over " << frame;
            EXPECT_EQ(m.source, (ViewRect{0, 0, frame, frame})) << control << " over " << frame;
        }
    }
}

class DisplayTest : public testing::Test {
protected:
    // Every test starts from an 800 x 600 control, and OnStatus records each status text the
    // display reports.
    DisplayTest() {
        host.clientWidth = 800;
        host.clientHeight = 600;
        display.OnStatus = [this](const std::string& text) { statuses.push_back(text); };
    }

    // Shows the frame with visible scroll bars at the given positions.
    void ShowScrolled(int x, int y) {
        // SetFrame comes after auto scroll is on, so it shows the bars. The positions are then
        // written straight to the host as if the user moved them, and ClearDrawing drops what the
        // setup drew, so each test sees only its own calls.
        display.SetAutoScroll(true);
        display.SetFrame(&frame);
        host.horizontal.position = x;
        host.vertical.position = y;
        host.ClearDrawing();
    }

    RecordingHost host;
    // Declared after host, so the host it is given is constructed first.
    ViewDisplay display{host};
    FrameBitmap frame{1024, 768};
    std::vector<std::string> statuses;
};

TEST_F(DisplayTest, PaintWithoutFrameDrawsNothing) {
    display.Paint();
    display.RepaintRect(0, 0, 10, 10);
    EXPECT_TRUE(host.copies.empty());
    EXPECT_TRUE(host.stretches.empty());
}

TEST_F(DisplayTest, FrameSetsScrollBarsByAutoScroll) {
    // The offset set while no bars were shown survives releasing the frame and returns as the
    // horizontal bar's position.
    display.SetFrame(&frame);
    display.SetScrollX(100);
    display.SetFrame(nullptr);
    display.SetAutoScroll(true);
    display.SetFrame(&frame);
    EXPECT_EQ(host.horizontal.range, 1024);
    EXPECT_EQ(host.vertical.range, 768);
    EXPECT_TRUE(host.horizontal.visible);
    EXPECT_TRUE(host.vertical.visible);
    EXPECT_EQ(host.horizontal.position, 100);
    EXPECT_EQ(host.vertical.position, 0);

    display.SetAutoScroll(false);
    EXPECT_FALSE(host.horizontal.visible);
    EXPECT_FALSE(host.vertical.visible);
}

TEST_F(DisplayTest, StretchedFrameLeavesScrollRangesAlone) {
    // While stretched, SetFrame leaves the host's ranges as they were: 7, and the default 0.
    display.SetStretch(true);
    host.horizontal.range = 7;
    display.SetFrame(&frame);
    EXPECT_EQ(host.horizontal.range, 7);
    EXPECT_EQ(host.vertical.range, 0);
}

TEST_F(DisplayTest, ReleasingTheFrameClearsRangesAndInvalidates) {
    ShowScrolled(0, 0);
    display.SetFrame(nullptr);
    EXPECT_EQ(host.horizontal.range, 0);
    EXPECT_EQ(host.vertical.range, 0);
    // ShowScrolled cleared earlier drawing, so this one invalidation comes from releasing the
    // frame.
    EXPECT_EQ(host.invalidations, 1);
    EXPECT_EQ(display.Frame(), nullptr);
}

TEST_F(DisplayTest, PaintCopiesTheWholeFrameAtTheScrollOffsets) {
    ShowScrolled(100, 50);
    display.Paint();
    // Copy entries read frame, source x, y, width, height, then destination x, y, so the whole
    // frame lands at minus the scroll offsets.
    EXPECT_EQ(host.copies, (std::vector<Copy>{{&frame, 0, 0, 1024, 768, -100, -50}}));
    EXPECT_EQ(display.ScrollX(), 100);
    EXPECT_EQ(display.ScrollY(), 50);
}

TEST_F(DisplayTest, RepaintRectIsShiftedByTheOffsets) {
    ShowScrolled(100, 50);
    display.RepaintRect(120, 60, 30, 40);
    // The destination is the rectangle minus the offsets: 120 − 100 = 20 and 60 − 50 = 10.
    EXPECT_EQ(host.copies, (std::vector<Copy>{{&frame, 120, 60, 30, 40, 20, 10}}));
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(host.invalidations, 0);
}

// A frame smaller than the control on an axis is drawn in the middle of that axis, and the
// pointer maps back from there; the larger axis still follows its offset.
TEST_F(DisplayTest, FrameSmallerThanTheControlIsCentred) {
    // 1280 is wider than the 1024 frame, so the frame is centred at (1280 − 1024) / 2 = 128. 700
    // is shorter than 768, so the vertical offset of 30 applies: repainted x 100 lands at 228 and
    // y 40 at 10.
    host.clientWidth = 1280;
    host.clientHeight = 700;
    ShowScrolled(0, 30);
    display.Paint();
    display.RepaintRect(100, 40, 10, 20);
    EXPECT_EQ(host.copies, (std::vector<Copy>{{&frame, 0, 0, 1024, 768, 128, -30},
                                              {&frame, 100, 40, 10, 20, 228, 10}}));
    int x = 0;
    int y = 0;
    display.ViewToFrame(228, 10, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 40);
    // Control x 127 is one pixel left of where the frame starts at 128.
    display.ViewToFrame(127, 0, x, y);
    EXPECT_EQ(x, -1); // the background left of the frame
}

TEST_F(DisplayTest, FailedCopyReportsBitbltFail) {
    ShowScrolled(0, 0);
    host.copyFails = true;
    display.RepaintRect(0, 0, 16, 16);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Bitblt Fail!"}));
    display.Paint(); // failures of the full paint are not reported
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(DisplayTest, HiddenScrollBarsKeepTheOffsets) {
    ShowScrolled(0, 0);
    // The offsets are set while the bars are visible, then the bars are hidden and their host
    // positions changed. The stored 200 and 100 still decide the copy, putting frame pixel (200,
    // 100) at (0, 0).
    display.SetScrollX(200);
    display.SetScrollY(100);
    display.SetAutoScroll(false);
    host.horizontal.position = 7;
    host.vertical.position = 7;
    display.RepaintRect(200, 100, 1, 1);
    EXPECT_EQ(host.copies.back(), (Copy{&frame, 200, 100, 1, 1, 0, 0}));
}

struct ScrollCase {
    int frame;
    int control;
    int value;
    int expected;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << "frame " << c.frame << ", control " << c.control << ", offset " << c.value << ": "
         << c.expected;
}

class SetScrollTable : public testing::TestWithParam<ScrollCase> {};

std::string ScrollName(const testing::TestParamInfo<ScrollCase>& info) {
    const int value = info.param.value;
    // A test name may not contain a minus sign, so a negative offset is spelt with Minus.
    return "Frame" + std::to_string(info.param.frame) + "Control" +
           std::to_string(info.param.control) + "Offset" + (value < 0 ? "Minus" : "") +
           std::to_string(value < 0 ? -value : value);
}

// Offsets clamp to between 0 and one less than frame minus control: for 1024 over 800 the largest
// kept is 223, so 224 and 5000 both give 223, and −1 gives 0. Controls of 1023 or more leave only
// 0.
TEST_P(SetScrollTable, ClampsTheOffset) {
    const ScrollCase& c = GetParam();
    RecordingHost host;
    host.clientWidth = c.control;
    host.clientHeight = c.control;
    FrameBitmap frame(c.frame, c.frame);
    ViewDisplay display(host);
    display.SetFrame(&frame);
    display.SetScrollX(c.value);
    display.SetScrollY(c.value);
    EXPECT_EQ(display.ScrollX(), c.expected);
    EXPECT_EQ(display.ScrollY(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, SetScrollTable,
    testing::Values(ScrollCase{1024, 800, 5000, 223}, ScrollCase{1024, 800, 224, 223},
                    ScrollCase{1024, 800, 223, 223}, ScrollCase{1024, 800, 100, 100},
                    ScrollCase{1024, 800, -1, 0}, ScrollCase{1024, 1100, 50, 0},
                    ScrollCase{1024, 1024, 50, 0}, ScrollCase{1024, 1023, 50, 0}),
    ScrollName);

TEST_F(DisplayTest, SetScrollMovesAVisibleBar) {
    // With the bars visible, new offsets move the host's bar positions and nothing is drawn at
    // once.
    ShowScrolled(0, 0);
    display.SetScrollX(150);
    display.SetScrollY(60);
    EXPECT_EQ(host.horizontal.position, 150);
    EXPECT_EQ(host.vertical.position, 60);
    EXPECT_TRUE(host.copies.empty());
}

TEST_F(DisplayTest, SetScrollWithoutBarsDrawsAtOnce) {
    // Auto scroll is off, so there are no bars: 5000 clamps to 223 and the frame is copied at once
    // to (−223, −40), leaving the horizontal bar untouched.
    display.SetFrame(&frame);
    display.SetScrollY(40);
    display.SetScrollX(5000);
    EXPECT_EQ(host.copies.back(), (Copy{&frame, 0, 0, 1024, 768, -223, -40}));
    EXPECT_EQ(host.horizontal.position, 0);
}

TEST_F(DisplayTest, SetScrollWhileStretchedOnlyStoresTheOffset) {
    display.SetStretch(true);
    display.SetFrame(&frame);
    host.ClearDrawing();
    display.SetScrollX(100);
    EXPECT_EQ(display.ScrollX(), 100);
    EXPECT_TRUE(host.copies.empty());
    EXPECT_TRUE(host.stretches.empty());
}

TEST_F(DisplayTest, StretchedPaintScalesTheWholeFrame) {
    display.SetStretch(true);
    display.SetFrame(&frame);
    display.Paint();
    // Stretch entries read frame, source x, y, width, height, then destination x, y, width,
    // height; here the 1024 x 768 frame fills the 800 x 600 control.
    EXPECT_EQ(host.stretches, (std::vector<Stretched>{{&frame, 0, 0, 1024, 768, 0, 0, 800, 600}}));
    EXPECT_TRUE(host.copies.empty());
}

TEST_F(DisplayTest, StretchedRepaintMapsTheRectangle) {
    display.SetStretch(true);
    display.SetFrame(&frame);
    display.RepaintRect(10, 3, 20, 4); // at 32:25, within the first grid step on both axes
    // At 32:25, x 10 to 30 and y 3 to 7 both widen to 0 to 32, which scales to 0 to 25.
    EXPECT_EQ(host.stretches, (std::vector<Stretched>{{&frame, 0, 0, 32, 32, 0, 0, 25, 25}}));
    EXPECT_EQ(host.invalidations, 0);
}

struct StretchViewCase {
    int width;
    int height;
    Stretched expected; // frame filled in by the test
};

void PrintTo(const StretchViewCase& c, std::ostream* out) {
    *out << "control " << c.width << "x" << c.height;
}

class StretchedPaintTable : public DisplayTest,
                            public testing::WithParamInterface<StretchViewCase> {};

TEST_P(StretchedPaintTable, ShowsTheWholeFrame) {
    host.clientWidth = GetParam().width;
    host.clientHeight = GetParam().height;
    display.SetStretch(true);
    display.SetFrame(&frame);
    // 1301 shares no factor with 1024, yet the frame must still fill the control exactly.
    display.Paint();
    Stretched expected = GetParam().expected;
    expected.frame = &frame;
    EXPECT_EQ(host.stretches, (std::vector<Stretched>{expected}));
}

INSTANTIATE_TEST_SUITE_P(
    ControlSizes, StretchedPaintTable,
    testing::Values(
        // Same size: unscaled.
        StretchViewCase{1024, 768, {nullptr, 0, 0, 1024, 768, 0, 0, 1024, 768}},
        // Larger than the frame: scaled up to fill the control exactly.
        StretchViewCase{1280, 960, {nullptr, 0, 0, 1024, 768, 0, 0, 1280, 960}},
        StretchViewCase{1301, 777, {nullptr, 0, 0, 1024, 768, 0, 0, 1301, 777}},
        // Much smaller than the frame.
        StretchViewCase{100, 50, {nullptr, 0, 0, 1024, 768, 0, 0, 100, 50}}),
    [](const testing::TestParamInfo<StretchViewCase>& info) {
        return "Control" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

TEST_F(DisplayTest, StretchedPaintOfAnEmptyControlDrawsNothing) {
    // A zero-size control gives no drawable ratio, so neither Paint nor RepaintRect draws.
    host.clientWidth = 0;
    host.clientHeight = 0;
    display.SetStretch(true);
    display.SetFrame(&frame);
    display.Paint();
    display.RepaintRect(0, 0, 16, 16);
    EXPECT_TRUE(host.stretches.empty());
}

TEST_F(DisplayTest, SwitchingStretchSetsTheScrollBars) {
    ShowScrolled(0, 0);
    // Turning stretch on clears both ranges and invalidates once.
    display.SetStretch(true);
    EXPECT_EQ(host.horizontal.range, 0);
    EXPECT_EQ(host.vertical.range, 0);
    EXPECT_EQ(host.invalidations, 1);

    display.SetAutoScroll(false); // stored only while stretched
    EXPECT_TRUE(host.horizontal.visible);

    display.SetStretch(false);
    // Turning stretch off restores the frame's ranges, applies the stored hidden bars and
    // invalidates again.
    EXPECT_EQ(host.horizontal.range, 1024);
    EXPECT_EQ(host.vertical.range, 768);
    EXPECT_FALSE(host.horizontal.visible);
    EXPECT_FALSE(host.vertical.visible);
    EXPECT_EQ(host.invalidations, 2);

    display.SetStretch(false); // unchanged: no repaint
    EXPECT_EQ(host.invalidations, 2);
    EXPECT_TRUE(host.copies.empty());
}

TEST_F(DisplayTest, ResizeInvalidatesOnlyWhenStretched) {
    display.SetFrame(&frame);
    // Unstretched, a resize changes nothing that was drawn; stretched, the scale depends on the
    // control size, so the view must be redrawn.
    display.Resized();
    EXPECT_EQ(host.invalidations, 0);
    display.SetStretch(true);
    // ClearDrawing drops the invalidation that SetStretch caused.
    host.ClearDrawing();
    display.Resized();
    EXPECT_EQ(host.invalidations, 1);
}

TEST_F(DisplayTest, ViewToFrameAddsTheOffsets) {
    ShowScrolled(100, 50);
    int x = 0;
    int y = 0;
    // Control (10, 20) plus offsets (100, 50) gives frame (110, 70).
    display.ViewToFrame(10, 20, x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 70);
}

TEST_F(DisplayTest, ViewToFrameFollowsTheDrawnRatio) {
    display.SetStretch(true);
    display.SetFrame(&frame);
    int x = 0;
    int y = 0;
    display.ViewToFrame(400, 300, x, y); // drawn at 32:25
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 384);
    display.ViewToFrame(799, 599, x, y);
    EXPECT_EQ(x, 1023);
    EXPECT_EQ(y, 767);
    // The expected values match taking the frame pixel under each control pixel's centre: (799 +
    // 0.5) × 32 / 25 = 1023.36 gives 1023, and (−4 + 0.5) × 32 / 25 = −4.48 gives −5.
    display.ViewToFrame(-1, -4, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -5);
    host.clientWidth = 2048; // drawn at 1:2
    // The width changed without a Paint, yet this mapping already uses the new 1:2 ratio: control
    // x 1 and 3 give frame 0 and 1.
    display.ViewToFrame(1, 0, x, y);
    EXPECT_EQ(x, 0);
    display.ViewToFrame(3, 0, x, y);
    EXPECT_EQ(x, 1);
}

// Every control pixel that shows the picture maps to a frame pixel inside the frame span the
// paint handler scaled onto it.
TEST_F(DisplayTest, StretchedPositionsMapIntoTheSpanPaintedThere) {
    display.SetStretch(true);
    display.SetFrame(&frame);
    for (const int width : {200, 342, 500, 512, 600, 777, 800, 1023, 1024, 1100, 2048, 3000}) {
        host.clientWidth = width;
        // ClearDrawing before each Paint leaves only that paint's stretch to check.
        host.ClearDrawing();
        display.Paint();
        ASSERT_EQ(host.stretches.size(), 1u);
        const Stretched& drawn = host.stretches.front();
        // Positions stop at the control width or the drawn width, whichever is smaller.
        for (int position = 0; position < std::min(width, drawn.dstW); ++position) {
            // The frame span [low, high) covers control pixel position.
            const long double low =
                drawn.srcX + static_cast<long double>(position) * drawn.srcW / drawn.dstW;
            const long double high =
                drawn.srcX + static_cast<long double>(position + 1) * drawn.srcW / drawn.dstW;
            int x = 0;
            int y = 0;
            display.ViewToFrame(position, 0, x, y);
            EXPECT_GE(x, std::floor(low)) << width << " wide, at " << position;
            EXPECT_LT(x, std::ceil(high)) << width << " wide, at " << position;
        }
    }
}

} // namespace
} // namespace corvex::viewer
