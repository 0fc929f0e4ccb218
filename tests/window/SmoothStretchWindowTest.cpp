#include "WindowTestSupport.h"

#include <QCursor>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace corvex::shell::test {
namespace {

// What the screen must show of a one-pixel checkerboard drawn at another size.
enum class Expected {
    // Each screen pixel the mean of the desktop pixels it covers, in proportion to how much
    // of each it covers: about mid-grey everywhere.
    AreaMean,
    // Each screen pixel one of the desktop's pixels, black or white: no grey at all.
    DesktopPixels,
};

struct SmoothCase {
    const char* name;
    QSize desktop;
    QSize window; // client size
    bool smooth;
    Expected expected;
};

void PrintTo(const SmoothCase& c, std::ostream* os) {
    *os << c.desktop.width() << " x " << c.desktop.height() << " in " << c.window.width() << " x "
        << c.window.height() << (c.smooth ? " smooth" : " nearest");
}

class SmoothStretchWindowTest : public ::testing::TestWithParam<SmoothCase> {};

double Checker(int x, int y) {
    return (x + y) % 2 == 0 ? 255.0 : 0.0;
}

std::vector<std::uint32_t> Checkerboard(QSize size) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            pixels.push_back(Checker(x, y) > 0 ? 0xFFFFFFu : 0u);
        }
    }
    return pixels;
}

// How much of desktop pixel i a screen pixel covering [low, high) covers on one axis.
double Overlap(int i, double low, double high) {
    return std::max(0.0, std::min(high, i + 1.0) - std::max(low, static_cast<double>(i)));
}

// The checkerboard's mean over the desktop area under screen pixel (x, y), the whole desktop
// filling the window.
double AreaMean(int x, int y, QSize desktop, QSize window) {
    const double sx = static_cast<double>(desktop.width()) / window.width();
    const double sy = static_cast<double>(desktop.height()) / window.height();
    const double left = x * sx;
    const double top = y * sy;
    double sum = 0;
    for (int j = static_cast<int>(top); j < top + sy; ++j) {
        for (int i = static_cast<int>(left); i < left + sx; ++i) {
            sum += Checker(i, j) * Overlap(i, left, left + sx) * Overlap(j, top, top + sy);
        }
    }
    return sum / (sx * sy);
}

// How far a screen pixel (grey level) is from what the case expects.
double Deviation(const SmoothCase& c, int x, int y, int grey) {
    if (c.expected == Expected::AreaMean) {
        return std::abs(grey - AreaMean(x, y, c.desktop, c.window));
    }
    return std::min(grey, 255 - grey);
}

// A stretched checkerboard as the user sees it: smooth and smaller than the desktop it is an
// even grey, the mean of what each screen pixel covers; nearest (or enlarged) every screen
// pixel is a desktop pixel, so the shrunk checkerboard turns into a pattern of black and
// white.
TEST_P(SmoothStretchWindowTest, StretchedCheckerboardShowsTheExpectedPixels) {
    const SmoothCase& c = GetParam();
    constexpr double Tolerance = 40;
    ConnectedSession session(c.desktop.width(), c.desktop.height(), "checkerboard");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(
        session.SendRect(0, 0, c.desktop.width(), c.desktop.height(), Checkerboard(c.desktop)));
    session.View().SetSmoothScaling(c.smooth);
    session.Control().SetStretch(true);
    ASSERT_TRUE(session.ResizeWindow(c.window));
    ASSERT_TRUE(Settled(*session.window));
    QWidget* viewport = session.View().viewport();
    ASSERT_EQ(viewport->size(), c.window);
    QCursor::setPos(viewport->screen(), viewport->screen()->geometry().bottomRight());
    QToolTip::hideText();
    ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));

    int wrong = 0;
    int black = 0;
    int white = 0;
    std::ostringstream faults;
    const auto matches = [&] {
        const QPoint global = viewport->mapToGlobal(QPoint(0, 0));
        const QImage shot =
            viewport->screen()
                ->grabWindow(0, global.x(), global.y(), c.window.width(), c.window.height())
                .toImage();
        wrong = black = white = 0;
        faults.str({});
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int grey = qGreen(shot.pixel(x, y));
                black += grey == 0 ? 1 : 0;
                white += grey == 255 ? 1 : 0;
                if (Deviation(c, x, y, grey) > Tolerance && ++wrong <= 5) {
                    faults << " (" << x << ", " << y << ") is " << grey << ";";
                }
            }
        }
        return !shot.isNull() && wrong == 0;
    };
    EXPECT_TRUE(WaitUntil(matches)) << wrong << " pixels off, such as" << faults.str();
    if (c.expected == Expected::DesktopPixels) {
        EXPECT_GT(black, 0);
        EXPECT_GT(white, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SmoothStretchWindowTest,
    ::testing::Values(
        SmoothCase{"SmoothShrunkToTwoThirds", {600, 450}, {400, 300}, true, Expected::AreaMean},
        SmoothCase{"SmoothHalved", {800, 600}, {400, 300}, true, Expected::AreaMean},
        SmoothCase{
            "NearestShrunkToTwoThirds", {600, 450}, {400, 300}, false, Expected::DesktopPixels},
        SmoothCase{
            "SmoothEnlargedStaysSharp", {200, 150}, {300, 225}, true, Expected::DesktopPixels}),
    [](const ::testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
