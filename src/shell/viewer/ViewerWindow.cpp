#include "shell/viewer/ViewerWindow.h"

#include "launch/Version.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/FormStyle.h"
#include "shell/common/MessageBox.h"
#include "shell/common/WindowTitle.h"
#include "shell/viewer/SessionListener.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/WindowCascade.h"

#include <QCloseEvent>
#include <QCursor>
#include <QPointer>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

namespace corvex::shell {
namespace {

// The viewer window placed last: the next one cascades from it.
QPointer<TViewer_F>& LastPlaced() {
    static QPointer<TViewer_F> window;
    return window;
}

} // namespace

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
    control.SetKeysByPosition(true);
    control.SetTransferLocalClipboard(true);
    control.SetTransferMouse(true);
    control.SetTransferServerClipBoard(true);
    control.SetExtendedClipboard(true);
    control.SetRequestFreames(true);
    control.SetPacing(viewer::UpdatePacing::Pipelined);
    control.SetStretch(false);

    // The timer only runs in full-screen mode: elsewhere its ticks would do nothing.
    timer1_.setInterval(PanTickMilliseconds);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TViewer_F::~TViewer_F() {
    UnwireEvents();
}

viewer::TCorvexVNCViewer& TViewer_F::Viewer() {
    return view_->Control();
}

void TViewer_F::SetDesktopName(const QString& name) {
    desktopName_ = name;
    setWindowTitle(SessionWindowTitle(name, Viewer().Security()));
}

void TViewer_F::closeEvent(QCloseEvent* event) {
    if (listener_ != nullptr) {
        listener_->WindowClosing(*this);
        recovery_->WindowClosing();
    }
    // An open session reports its close from inside this call.
    Viewer().Disconnect();
    event->accept();
}

void TViewer_F::showEvent(QShowEvent* event) {
    const bool first = !shownBefore_;
    shownBefore_ = true;
    if (!placed_ && !fullScreen_) {
        PlaceOnScreen();
    }
    QWidget::showEvent(event);
    if (first) {
        // Once the window is on screen, so that the hint shows over it.
        QTimer::singleShot(0, view_, [view = view_] {
            QToolTip::showText(view->mapToGlobal(view->rect().center()),
                               QString::fromLatin1(MenuHint), view, {}, MenuHintMilliseconds);
        });
    }
}

// The step is the previous window's title bar, so that its caption stays in sight.
void TViewer_F::PlaceOnScreen() {
    const TViewer_F* previous = LastPlaced();
    LastPlaced() = this;
    placed_ = true;
    if (previous == nullptr || !previous->isVisible() || previous->FullScreen()) {
        CentreOnScreen(*this);
        return;
    }
    // Until the window manager has framed this window, its frame is taken to be like the
    // previous one's; the position is given as the client's, which every manager keeps.
    // The frame is asked of the platform: the widget's own idea of it can lag behind.
    const QMargins margins = previous->windowHandle()->frameMargins();
    const QRect previousFrame = previous->geometry().marginsAdded(margins);
    const QPoint clientOffset(margins.left(), margins.top());
    const QPoint frame = CascadePosition(previousFrame, size().grownBy(margins), margins.top(),
                                         screen()->availableGeometry());
    setGeometry(QRect(frame + clientOffset, size()));
}

void TViewer_F::SetBorderless(bool on) {
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == on) {
        return;
    }
    // The border goes and comes back on the mapped window: hiding it and showing it again
    // races the window manager, which may then leave it unmanaged.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, on);
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) {
        handle->setFlags(flags);
    }
}

void TViewer_F::SetFullScreen(bool on) {
    fullScreen_ = on;
    // The client bounds are kept while the window manager's frame is still there, and
    // given back as client bounds, wherever the frame then goes.
    if (on) {
        savedMaximum_ = maximumSize();
        savedBounds_ = geometry();
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        SetBorderless(true);
        const QRect area = screen()->geometry();
        move(area.topLeft());
        resize(area.size());
        Viewer().SetAutoScroll(false);
        timer1_.start();
    } else {
        setMaximumSize(savedMaximum_);
        SetBorderless(false);
        setGeometry(savedBounds_);
        // A window shown full screen from the start has never had a place of its own.
        if (shownBefore_ && !placed_) {
            PlaceOnScreen();
        }
        Viewer().SetAutoScroll(true);
        timer1_.stop();
    }
}

bool TViewer_F::FollowedByDesktop() {
    return Viewer().DesktopResizable() && !Viewer().Stretch();
}

void TViewer_F::DesktopFollows() {
    if (!FollowedByDesktop()) {
        return;
    }
    if (fullScreen_) {
        savedMaximum_ = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    view_->AskDesktopSize();
}

// A desktop that follows the window sets it no bound.
void TViewer_F::SetDesktopSize(int width, int height) {
    const QSize desktop = view_->LogicalSizeFor(QSize(width, height));
    const bool followed = FollowedByDesktop();
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (fullScreen_) {
        savedBounds_.setSize(desktop);
        savedMaximum_ = followed ? unbounded : desktop;
        return;
    }
    // The bound of an earlier size goes first: the desktop may have grown.
    setMaximumSize(unbounded);
    if (followed && size() != desktop) {
        view_->TakeDesktopSize(desktop);
    }
    resize(desktop);
    setMaximumSize(followed ? unbounded : size());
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

void TViewer_F::LosslessRefresh1Click() {
    Viewer().RequestLosslessRefresh();
}

void TViewer_F::SendF81Click() {
    constexpr std::uint32_t XkF8 = 0xFFC5;
    Viewer().SendKeySym(XkF8, true);
    Viewer().SendKeySym(XkF8, false);
}

void TViewer_F::ShowAbout(QWidget* owner) {
    ShowMessage(
        {owner, QStringLiteral("About"),
         QStringLiteral("%1 %2\r\nA viewer for the Remote Framebuffer protocol (RFB 3.3 to 3.8).")
             .arg(QLatin1String(ApplicationTitle), QLatin1String(launch::Version)),
         MessageIcon::Information});
}

} // namespace corvex::shell
