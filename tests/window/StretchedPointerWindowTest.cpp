#include "WindowTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QToolTip>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>

namespace corvex::shell::test {
namespace {

constexpr std::uint8_t PointerEventType = 5;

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

// A click anywhere on the stretched picture reaches the server at the desktop pixel the
// user sees under the pointer.
TEST_P(StretchedPointerWindowTest, ClicksLandOnThePixelDrawnUnderThem) {
    const StretchCase& c = GetParam();
    ConnectedSession session(c.desktop.width(), c.desktop.height(), "stretched");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(
        SendCodedPicture(session.server, session.Control(), c.desktop.width(), c.desktop.height()));
    session.Control().SetStretch(true);
    ASSERT_TRUE(session.ResizeWindow(c.window));
    ASSERT_TRUE(Settled(*session.window));
    TViewer_F& window = *session.window;
    QWidget* viewport = session.View().viewport();
    ASSERT_EQ(viewport->size(), c.window);
    const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
    // Painted at the new size: the pixel next to the far corner of the picture shows it.
    ASSERT_TRUE(WaitUntil([&] { return PlaceShownAt(window, origin) == QPoint(0, 0); }));
    QTest::qWait(300);
    // The hint on how to open the menu would cover part of the picture.
    QToolTip::hideText();
    ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));

    int clicks = 0;
    int missed = 0;
    std::ostringstream misses; // the first few
    for (int y = 1; y < c.window.height(); y += 37) {
        for (int x = 1; x < c.window.width(); x += 41) {
            const QPoint at(x, y);
            const QPoint seen = PlaceShownAt(window, origin + at);
            if (seen == QPoint(0, 0)) {
                continue; // the background beside the picture
            }
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            clicks += 1;
            std::vector<ClientMessage> sent;
            ASSERT_TRUE(WaitUntil([&] {
                sent = session.server.MessagesOfType(PointerEventType);
                return sent.size() >= 2 * static_cast<std::size_t>(clicks);
            }));
            const ClientMessage& press = sent[sent.size() - 2];
            const QPoint reached(ReadU16(press.bytes, 2), ReadU16(press.bytes, 4));
            if ((std::abs(reached.x() - seen.x()) > 1 || std::abs(reached.y() - seen.y()) > 1) &&
                ++missed <= 5) {
                misses << " (" << x << ", " << y << ") shows " << seen.x() << ", " << seen.y()
                       << " but reached " << reached.x() << ", " << reached.y() << ";";
            }
        }
    }
    EXPECT_GT(clicks, 20);
    EXPECT_EQ(missed, 0) << "clicks off target, such as" << misses.str();
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, StretchedPointerWindowTest,
    ::testing::Values(StretchCase{"HalvedIn600x400", {1024, 768}, {600, 400}},
                      StretchCase{"ShrunkToThreeQuarters", {800, 600}, {600, 450}},
                      StretchCase{"ShrunkNearFourFifths", {1024, 768}, {800, 590}},
                      StretchCase{"Enlarged", {320, 240}, {600, 400}}),
    [](const ::testing::TestParamInfo<StretchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
