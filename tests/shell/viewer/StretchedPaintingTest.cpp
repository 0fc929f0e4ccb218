/*
 * Sends a frame of one-pixel detail in four colours, turns smooth scaling off and stretching on,
 * resizes the window to each case's size, and grabs the viewport. Every pixel of the grab must be
 * one of the four colours, and each of the four must appear. The test therefore fails both on
 * colours blended by filtering and on detail that disappears entirely. The size check before the
 * grab asserts that the stretched frame fills exactly the viewport.
 */
#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QImage>
#include <gtest/gtest.h>
#include <iomanip>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace corvex::shell::test {
namespace {

constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Blue = 0x0000FF;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Yellow = 0xFFFF00;

// Detail one pixel wide: a red and blue checkerboard crossed by green columns and yellow
// rows. Scaling that blends neighbours shows colours that are not among these four.
std::uint32_t FinePixel(int x, int y) {
    // Green columns fall at x = 3, 10, 17 and so on, and yellow rows at y = 5, 16, 27 and so on.
    // Green is tested first, so at a crossing such as (3, 5) the pixel is green.
    if (x % 7 == 3) {
        return Green;
    }
    if (y % 11 == 5) {
        return Yellow;
    }
    return (x + y) % 2 == 0 ? Red : Blue;
}

// Up to four colours as RRGGBB.
std::string Hex(const std::set<std::uint32_t>& colours) {
    std::ostringstream text;
    text << std::hex << std::setfill('0');
    int count = 0;
    // Only the first four colours of the ordered set are written, which keeps a failure message
    // short when blending yields many colours.
    for (auto it = colours.begin(); it != colours.end() && count < 4; ++it, ++count) {
        text << std::setw(6) << *it << ' ';
    }
    return text.str();
}

struct StretchCase {
    const char* name;
    QSize view; // sizes where the stretched frame covers the whole view
};

void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.view.width() << " x " << c.view.height();
}

class StretchedPaintingTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchedPaintingTest, ShowsOnlyColoursOfTheFrame) {
    ConnectedSession session(FrameWidth, FrameHeight, "fine detail");
    ASSERT_TRUE(session.Shown());
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < FrameWidth; ++x) {
            pixels.push_back(FinePixel(x, y));
        }
    }
    ASSERT_TRUE(session.SendRect(0, 0, FrameWidth, FrameHeight, pixels));

    // Nearest-pixel drawing: every pixel shown is one of the frame's.
    session.View().SetSmoothScaling(false);
    // Smooth scaling is switched off before stretching and resizing, so the first stretched paint
    // already uses nearest-pixel drawing.
    session.Control().SetStretch(true);
    ASSERT_TRUE(session.ResizeWindow(GetParam().view));
    QWidget* viewport = session.View().viewport();
    ASSERT_EQ(viewport->size(), GetParam().view);

    const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::set<std::uint32_t> frameColours{Red, Blue, Green, Yellow};
    std::set<std::uint32_t> notInFrame;
    std::set<std::uint32_t> notShown = frameColours;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // RGB32 stores each pixel as 0xFFRRGGBB; the mask drops that alpha byte so the value
            // compares directly with the RRGGBB constants.
            const std::uint32_t colour = shot.pixel(x, y) & 0xFFFFFFu;
            notShown.erase(colour);
            if (!frameColours.contains(colour)) {
                notInFrame.insert(colour);
            }
        }
    }
    EXPECT_TRUE(notInFrame.empty()) << notInFrame.size() << " colours shown that the frame lacks, "
                                    << "such as " << Hex(notInFrame);
    EXPECT_TRUE(notShown.empty()) << "frame colours never shown: " << Hex(notShown);
}

// The names give the scale from the frame to the view. The view sizes are chosen so the stretched
// frame covers the whole viewport.
INSTANTIATE_TEST_SUITE_P(Ratios, StretchedPaintingTest,
                         ::testing::Values(StretchCase{"ShrunkToThreeQuarters", {240, 180}},
                                           StretchCase{"ShrunkNearFourFifths", {250, 190}},
                                           StretchCase{"EnlargedByFiveQuarters", {400, 300}},
                                           StretchCase{"EnlargedByThreeHalves", {480, 360}}),
                         [](const ::testing::TestParamInfo<StretchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace corvex::shell::test
