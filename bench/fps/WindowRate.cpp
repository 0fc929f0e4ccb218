#include "fps/FrameRate.h"
#include "net/loop/EventLoop.h"
#include "shell/common/EventLoopBridge.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <memory>

namespace corvex::bench {

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// Counts the paint events of the viewer widget, and those that follow at least one newly
// completed FramebufferUpdate: the frames shown. Painting runs within the event's dispatch, so a
// counted event is a frame drawn and handed to the display server.
class ShownFrames final : public QObject {
public:
    explicit ShownFrames(const viewer::TCorvexVNCViewer& control) : control_(control) {}
    std::uint64_t Count() const { return count_; }
    std::uint64_t Paints() const { return paints_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        if (event->type() == QEvent::Paint && control_.UpdatesCompleted() > painted_) {
            painted_ = control_.UpdatesCompleted();
            ++count_;
        }
        return false;
    }

private:
    const viewer::TCorvexVNCViewer& control_;
    std::uint64_t painted_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t paints_ = 0;
};

void RunQtFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

FrameRateRun MeasureWindow(int port, const RunSettings& settings) {
    const shell::EventLoopBridge bridge(net::EventLoop::Current());
    // Owned here, so it must not delete itself when closed.
    const std::unique_ptr<shell::TViewer_F> window = std::make_unique<shell::TViewer_F>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(ScreenWidth, ScreenHeight);
    window->show();
    viewer::TCorvexVNCViewer& control = window->Viewer();
    ShownFrames shown(control);
    window->View().viewport()->installEventFilter(&shown);
    FrameRateRun run =
        CountFrames(control, port, settings, RunQtFor, [&shown] { return shown.Count(); });
    if (control.UpdatesCompleted() > 0)
        run.paintsPerUpdate =
            static_cast<double>(shown.Paints()) / static_cast<double>(control.UpdatesCompleted());
    window->View().viewport()->removeEventFilter(&shown);
    return run;
}

} // namespace corvex::bench
