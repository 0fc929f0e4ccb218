#include "shell/viewer/ViewerWindow.h"

#include "shell/common/ApplicationTitle.h"
#include "shell/common/FormStyle.h"
#include "shell/common/MessageBox.h"
#include "shell/viewer/ViewerWidget.h"

#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QVBoxLayout>

namespace corvex::shell {

TViewer_F::TViewer_F() : view_(new ViewerWidget(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Viewer_F"));
    SetFormFont(*this, "MS Sans Serif", 11);
    move(301, 257);
    resize(490, 357);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);

    viewer::TCorvexVNCViewer& control = Viewer();
    control.SetPort(0);
    control.SetShareDesktop(false);
    control.SetPixelFormat(viewer::VNCAuto);
    control.SetFrameUpdateDelay(20);
    control.SetEnableBell(false);
    control.SetDisplayValue(0);
    control.SetAutoScroll(true);
    control.SetCodec(viewer::vncHextile);
    control.SetTransferKeys(true);
    control.SetTransferLocalClipboard(true);
    control.SetTransferMouse(true);
    control.SetTransferServerClipBoard(true);
    control.SetRequestFreames(true);
    control.SetStretch(false);

    // The timer only runs in full-screen mode: elsewhere its ticks would do nothing.
    timer1_.setInterval(PanTickMilliseconds);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TViewer_F::~TViewer_F() = default;

viewer::TCorvexVNCViewer& TViewer_F::Viewer() {
    return view_->Control();
}

void TViewer_F::closeEvent(QCloseEvent* event) {
    // An open session reports its close from inside this call.
    Viewer().Disconnect();
    event->accept();
}

void TViewer_F::showEvent(QShowEvent* event) {
    if (!shownBefore_) {
        shownBefore_ = true;
        CentreOnScreen(*this);
    }
    QWidget::showEvent(event);
}

void TViewer_F::SetBorderless(bool on) {
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == on) {
        return;
    }
    const bool visible = isVisible();
    const bool active = isActiveWindow();
    setWindowFlag(Qt::FramelessWindowHint, on);
    if (visible) {
        show(); // changing the flags hides a window
    }
    if (active) {
        activateWindow();
    }
}

void TViewer_F::SetFullScreen(bool on) {
    fullScreen_ = on;
    if (on) {
        savedMaximum_ = maximumSize();
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        SetBorderless(true);
        savedBounds_ = QRect(pos(), size());
        const QRect area = screen()->geometry();
        move(area.topLeft());
        resize(area.size());
        Viewer().SetAutoScroll(false);
        timer1_.start();
    } else {
        setMaximumSize(savedMaximum_);
        SetBorderless(false);
        move(savedBounds_.topLeft());
        resize(savedBounds_.size());
        Viewer().SetAutoScroll(true);
        timer1_.stop();
    }
}

void TViewer_F::Timer1Timer() {
    if (!fullScreen_) {
        return;
    }
    const QRect area = screen()->geometry();
    const QPoint cursor = QCursor::pos(screen());
    viewer::TCorvexVNCViewer& control = Viewer();
    if (cursor.x() == area.left()) {
        control.SetScrollX(control.ScrollX() - PanStep);
    }
    if (cursor.y() == area.top()) {
        control.SetScrollY(control.ScrollY() - PanStep);
    }
    if (cursor.x() == area.right()) {
        control.SetScrollX(control.ScrollX() + PanStep);
    }
    if (cursor.y() == area.bottom()) {
        control.SetScrollY(control.ScrollY() + PanStep);
    }
}

void TViewer_F::RequestScreenRefresh1Click() {
    Viewer().RequestFullUpdate();
}

void TViewer_F::About1Click() {
    ShowMessage({this, QStringLiteral("About"),
                 QStringLiteral("%1\r\nA viewer for the Remote Framebuffer protocol (RFB 3.3).")
                     .arg(QLatin1String(ApplicationTitle)),
                 MessageIcon::Information});
}

} // namespace corvex::shell
