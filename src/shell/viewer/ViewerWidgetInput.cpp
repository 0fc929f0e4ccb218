#include "shell/viewer/DevicePixels.h"
#include "shell/viewer/PointerFlags.h"
#include "shell/viewer/ViewerWidget.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace corvex::shell {
namespace {

constexpr quint32 XLockMask = 0x2;

bool IsMenuKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_F8 || event.key() == Qt::Key_Menu;
}

// Identifies the physical key: its scan code, or its Qt key where the platform gives none.
std::uint64_t PhysicalKey(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) {
        return event.nativeScanCode();
    }
    return (std::uint64_t{1} << 32) | static_cast<std::uint32_t>(event.key());
}

TranslatedKey Translate(const QKeyEvent& event) {
    return TranslateKey(event.key(), event.modifiers(), event.nativeVirtualKey());
}

} // namespace

bool ViewerWidget::event(QEvent* event) {
    // Every key belongs to the remote desktop: no local shortcut may take it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Tab and Shift+Tab reach the key handlers instead of moving the focus.
bool ViewerWidget::focusNextPrevChild(bool) {
    return false;
}

// The key goes with its position where the platform tells it; the control decides whether
// the server takes it.
void ViewerWidget::SendKey(TranslatedKey key, bool down, const QKeyEvent& event) {
    const std::uint32_t scanCode = xkbKeycodes_ ? ScanCodeOfXkbKeycode(event.nativeScanCode())
                                                : viewer::TCorvexVNCViewer::NoScanCode;
    switch (key.kind) {
    case TranslatedKey::Kind::VirtualKey:
        if (down) {
            control_.KeyDown(static_cast<int>(key.value), scanCode);
        } else {
            control_.KeyUp(static_cast<int>(key.value), scanCode);
        }
        break;
    case TranslatedKey::Kind::KeySym:
        control_.SendKeySym(key.value, down, scanCode);
        break;
    case TranslatedKey::Kind::None:
        break;
    }
}

void ViewerWidget::SyncLockState(const QKeyEvent& event) {
    if (nativeLockState_) {
        heldKeys_.SyncCapsLock((event.nativeModifiers() & XLockMask) != 0);
    }
}

void ViewerWidget::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (IsMenuKey(*event)) {
        if (!event->isAutoRepeat() && OnMenuRequest) {
            const QPoint cursor = mapFromGlobal(QCursor::pos());
            OnMenuRequest(mapToGlobal(rect().contains(cursor) ? cursor : rect().center()));
        }
        return;
    }
    SyncLockState(*event);
    SendKey(heldKeys_.Press(PhysicalKey(*event), Translate(*event)), true, *event);
}

void ViewerWidget::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    // A held key repeats as further presses, without releases in between.
    if (event->isAutoRepeat() || IsMenuKey(*event)) {
        return;
    }
    SyncLockState(*event);
    // Only a key whose press went to the server is released there: the press of a release
    // arriving alone went elsewhere (Enter choosing a menu entry, a key held while the window
    // got the focus).
    if (const std::optional<TranslatedKey> pressed = heldKeys_.Release(PhysicalKey(*event))) {
        SendKey(*pressed, false, *event);
    }
}

// Keys released while another window has the focus never reach this one: release them
// on the server now, so that no modifier stays stuck there.
void ViewerWidget::focusOutEvent(QFocusEvent* event) {
    heldKeys_.Clear();
    control_.ReleaseHeldKeys();
    QAbstractScrollArea::focusOutEvent(event);
}

// From the position in the window: the one in the widget is rounded to logical pixels, which
// would leave every other device pixel out of reach.
QPoint ViewerWidget::DevicePosition(const QSinglePointEvent& event) const {
    const qreal ratio = PixelRatio();
    const QPoint origin = viewport()->mapTo(window(), QPoint(0, 0));
    return DevicePixelAt(event.scenePosition(), ratio) -
           QPoint(ToDevice(origin.x(), ratio), ToDevice(origin.y(), ratio));
}

// Qt gives a mouse event to the widget under its rounded logical position: on a screen with
// a device pixel ratio above 1, a press on the view's last device column or row reaches the
// window around it instead. Those belong to the view too.
bool ViewerWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            ForwardButton(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ViewerWidget::ForwardButton(QMouseEvent* event) {
    const QPoint at = DevicePosition(*event);
    control_.MouseEvent(PointerFlags(event->buttons(), event->modifiers()), at.x(), at.y());
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ViewerWidget::mousePressEvent(QMouseEvent* event) {
    ForwardButton(event);
}

void ViewerWidget::mouseReleaseEvent(QMouseEvent* event) {
    ForwardButton(event);
}

// The second press of a double click is a press like the first, so that the remote
// desktop sees the double click.
void ViewerWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    ForwardButton(event);
}

void ViewerWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = DevicePosition(*event);
    control_.MouseEvent(PointerFlags(event->buttons(), event->modifiers()), at.x(), at.y());
    event->accept();
}

void ViewerWidget::wheelEvent(QWheelEvent* event) {
    const QPoint at = DevicePosition(*event);
    const int flags = PointerFlags(event->buttons(), event->modifiers());
    control_.MouseWheel(event->angleDelta().y(), flags, at.x(), at.y());
    control_.MouseHorizontalWheel(event->angleDelta().x(), flags, at.x(), at.y());
    event->accept();
}

} // namespace corvex::shell
