#include "WindowTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCursor>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace corvex::shell::test {
namespace {

struct StretchCase {
    const char* name;
    QSize desktop;
    QSize window; // client size
};

void PrintTo(const StretchCase& c, std::ostream* os) {
    *os << c.desktop.width() << " x " << c.desktop.height() << " in " << c.window.width() << " x "
        << c.window.height();
}

class StretchedPointerWindowTest : public ::testing::TestWithParam<StretchCase> {};

// The desktop place a stretched picture that fills the window exactly shows at a client
// point: the pixel under the middle of that point, each axis scaled on its own.
QPoint FilledPlace(QPoint at, QSize desktop, QSize window) {
    const auto axis = [](int position, int desktopExtent, int windowExtent) {
        return static_cast<int>((2 * position + 1) * static_cast<std::int64_t>(desktopExtent) /
                                (2 * windowExtent));
    };
    return {axis(at.x(), desktop.width(), window.width()),
            axis(at.y(), desktop.height(), window.height())};
}

bool Near(QPoint a, QPoint b) {
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// Points spread over the client area, with its corners and the middles of its edges. (The
// top-left corner is left to the first point of the grid: a click at 0, 0 would be taken
// as one at the widget's middle.)
std::vector<QPoint> SamplePoints(QSize window) {
    const int right = window.width() - 1;
    const int bottom = window.height() - 1;
    std::vector<QPoint> points{{right, 0},          {0, bottom},         {right, bottom},
                               {right, bottom / 2}, {right / 2, bottom}, {0, bottom / 2},
                               {right / 2, 0}};
    for (int y = 1; y < window.height(); y += 37) {
        for (int x = 1; x < window.width(); x += 41) {
            points.emplace_back(x, y);
        }
    }
    return points;
}

// The whole desktop fills the window, to its last row and column, and a click anywhere on
// the stretched picture reaches the server at the desktop pixel the user sees under the
// pointer.
TEST_P(StretchedPointerWindowTest, WholeDesktopFillsTheWindowAndClicksLandOnThePixelDrawn) {
    const StretchCase& c = GetParam();
    ConnectedSession session(c.desktop.width(), c.desktop.height(), "stretched");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(
        SendCodedPicture(session.server, session.Control(), c.desktop.width(), c.desktop.height()));
    // Nearest-pixel drawing: the coded picture names its places only unblended.
    session.View().SetSmoothScaling(false);
    session.Control().SetStretch(true);
    ASSERT_TRUE(session.ResizeWindow(c.window));
    ASSERT_TRUE(Settled(*session.window));
    TViewer_F& window = *session.window;
    QWidget* viewport = session.View().viewport();
    ASSERT_EQ(viewport->size(), c.window);
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    // The real pointer rests off the window, so that its moves reach no one.
    QCursor::setPos(window.screen(), window.screen()->geometry().bottomRight());
    QTest::qWait(300);
    // The hint on how to open the menu would cover part of the picture.
    QToolTip::hideText();
    ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
    // Painted at the new size, to the edges (a busy window manager may expose parts of the
    // window late).
    const std::vector<QPoint> points = SamplePoints(c.window);
    const auto shownFilled = [&](QPoint at) {
        return Near(PlaceShownAt(window, origin + at), FilledPlace(at, c.desktop, c.window));
    };
    ASSERT_TRUE(WaitUntil([&] { return std::all_of(points.begin(), points.end(), shownFilled); }))
        << "the picture does not fill the window";

    int clicks = 0;
    int wrong = 0;
    std::ostringstream faults; // the first few
    for (const QPoint at : points) {
        const QPoint expected = FilledPlace(at, c.desktop, c.window);
        const QPoint seen = PlaceShownAt(window, origin + at);
        const std::size_t before = PointerEventCount(session.server);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        clicks += 1;
        const QPoint reached = ClickReached(session.server, before);
        ASSERT_NE(reached, QPoint(-1, -1));
        if ((!Near(seen, expected) || !Near(reached, seen)) && ++wrong <= 5) {
            faults << " (" << at.x() << ", " << at.y() << ") should show about " << expected.x()
                   << ", " << expected.y() << ", shows " << seen.x() << ", " << seen.y()
                   << " and reached " << reached.x() << ", " << reached.y() << ";";
        }
    }
    EXPECT_GT(clicks, 20);
    EXPECT_EQ(wrong, 0) << "places off the filled picture or clicks off target, such as"
                        << faults.str();
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, StretchedPointerWindowTest,
    ::testing::Values(StretchCase{"HalvedIn600x400", {1024, 768}, {600, 400}},
                      StretchCase{"ShrunkToThreeQuarters", {800, 600}, {600, 450}},
                      StretchCase{"ShrunkNearFourFifths", {1024, 768}, {800, 590}},
                      StretchCase{"Enlarged", {320, 240}, {600, 400}},
                      StretchCase{"WideDesktopInAFlatterWindow", {1280, 800}, {880, 500}},
                      StretchCase{"WideDesktopInAWiderWindow", {1280, 800}, {1000, 500}}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
