#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace corvex::shell::test {
namespace {

// Collects the areas the view is asked to paint.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget& viewport) : viewport_(viewport) {
        viewport_.installEventFilter(this);
    }
    ~PaintRecorder() override { viewport_.removeEventFilter(this); }

    const QRegion& Painted() const { return painted_; }
    void Clear() {
        painted_ = QRegion();
        paints_ = 0;
    }
    // Waits until a while passes without any paint, then forgets what was painted.
    void Settle() {
        for (int round = 0; round < 50; ++round) {
            Clear();
            QTest::qWait(100);
            if (paints_ == 0) {
                return;
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &viewport_ && event->type() == QEvent::Paint) {
            painted_ += static_cast<QPaintEvent*>(event)->region();
            ++paints_;
        }
        return false;
    }

private:
    QWidget& viewport_;
    QRegion painted_;
    int paints_ = 0;
};

struct Rect {
    int x, y, width, height;
};

struct RepaintCase {
    const char* name;
    bool stretch;
    QSize window;
    QPoint scroll;             // bar positions; only where the bars are shown
    std::vector<Rect> decoded; // frame coordinates, sent one after the other
};

// The view area a frame rectangle occupies: shifted by the scroll offsets, or scaled by the
// proportion of the view to the frame (the cases use sizes where that proportion is the
// exact ratio), rounded outwards to whole pixels.
QRect ViewArea(const RepaintCase& c, QSize view, const Rect& r) {
    if (!c.stretch) {
        return QRect(r.x - c.scroll.x(), r.y - c.scroll.y(), r.width, r.height);
    }
    const double sx = static_cast<double>(view.width()) / FrameWidth;
    const double sy = static_cast<double>(view.height()) / FrameHeight;
    const int left = static_cast<int>(std::floor(r.x * sx));
    const int top = static_cast<int>(std::floor(r.y * sy));
    const int right = static_cast<int>(std::ceil((r.x + r.width) * sx));
    const int bottom = static_cast<int>(std::ceil((r.y + r.height) * sy));
    return QRect(left, top, right - left, bottom - top);
}

void PrintTo(const RepaintCase& c, std::ostream* os) {
    *os << c.name;
}

class RepaintRegionTest : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(RepaintRegionTest, EachDecodedRectangleRepaintsItsOwnArea) {
    const RepaintCase& c = GetParam();
    ConnectedSession session(FrameWidth, FrameHeight, "repaints");
    ASSERT_TRUE(session.Shown());
    ViewerWidget& view = session.View();
    session.Control().SetStretch(c.stretch);
    ASSERT_TRUE(session.ResizeWindow(c.window));
    if (!c.scroll.isNull()) {
        ASSERT_TRUE(WaitUntil([&] { return view.horizontalScrollBar()->isVisible(); }));
        view.horizontalScrollBar()->setValue(c.scroll.x());
        view.verticalScrollBar()->setValue(c.scroll.y());
    }
    QWidget& viewport = *view.viewport();
    PaintRecorder recorder(viewport);
    recorder.Settle();

    for (const Rect& r : c.decoded) {
        const QRect area = ViewArea(c, viewport.size(), r);
        SCOPED_TRACE(testing::Message()
                     << "rectangle at " << r.x << "," << r.y << " shown at " << area.x() << ","
                     << area.y() << " " << area.width() << "x" << area.height());
        ASSERT_TRUE(session.SendRect(r.x, r.y, r.width, r.height,
                                     std::vector<std::uint32_t>(r.width * r.height, 0x00FF00u)));
        EXPECT_TRUE(WaitUntil([&] { return (QRegion(area) - recorder.Painted()).isEmpty(); }));
        EXPECT_FALSE((QRegion(viewport.rect()) - recorder.Painted()).isEmpty())
            << "the whole view was repainted";
        recorder.Clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RepaintRegionTest,
    ::testing::Values(
        RepaintCase{
            "Plain", false, {FrameWidth, FrameHeight}, {}, {{10, 20, 30, 40}, {300, 200, 20, 40}}},
        RepaintCase{"Scrolled", false, {200, 150}, {70, 40}, {{120, 60, 30, 20}, {75, 45, 10, 10}}},
        // 256 x 192 shows the frame at 4/5.
        RepaintCase{"StretchedDown", true, {256, 192}, {}, {{10, 3, 20, 4}, {100, 100, 50, 30}}},
        // 400 x 300 shows it at 5/4.
        RepaintCase{"StretchedUp", true, {400, 300}, {}, {{10, 3, 20, 4}, {301, 233, 19, 7}}}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
