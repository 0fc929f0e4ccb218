#pragma once

#include "shell/viewer/HeldKeys.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/ViewerHost.h"

#include <QAbstractScrollArea>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QPainter;
class QSinglePointEvent;
class QScrollBar;

namespace corvex::shell {

// The viewer control's window: it hosts one TCorvexVNCViewer, shows its frame buffer
// (plain with the two scroll bars, or stretched) and hands it the keyboard, the mouse and
// the clipboard. The control sees the view in device pixels: on a screen with a device
// pixel ratio of 2 an unstretched frame pixel is one screen pixel, and the view's logical
// size is half the frame's.
class ViewerWidget final : public QAbstractScrollArea, public viewer::ViewerHost {
public:
    explicit ViewerWidget(QWidget* parent = nullptr);
    ~ViewerWidget() override;

    viewer::TCorvexVNCViewer& Control() { return control_; }
    const viewer::TCorvexVNCViewer& Control() const { return control_; }

    // Asked for the window menu (F8 or the menu key), with the global position to show it.
    // These two keys are not forwarded.
    std::function<void(QPoint)> OnMenuRequest;

    // Whether a stretched picture smaller than the frame is drawn filtered (off: nearest
    // pixel). Off to begin with.
    bool SmoothScaling() const { return smooth_; }
    void SetSmoothScaling(bool on);
    // The logical size that shows a frame of this size unscaled.
    QSize LogicalSizeFor(QSize frame) const;
    // Asks the control for a remote desktop as large as the whole view in device pixels,
    // scroll bars' places included (the control decides whether to ask the server). Every
    // resize asks.
    void AskDesktopSize();
    // The window takes the desktop's new size: until the view has it, its sizes are those of
    // the window on the way there and are not asked for.
    void TakeDesktopSize(QSize size) { takingSize_ = size; }

    // ViewerHost
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetScrollRange(viewer::ScrollAxis axis, int range) override;
    int ScrollPosition(viewer::ScrollAxis axis) const override;
    void SetScrollPosition(viewer::ScrollAxis axis, int position) override;
    bool ScrollBarVisible(viewer::ScrollAxis axis) const override;
    void SetScrollBarVisible(viewer::ScrollAxis axis, bool visible) override;
    bool CopyToView(const viewer::FrameBitmap& frame, int srcX, int srcY, int w, int h, int dstX,
                    int dstY) override;
    void StretchToView(const viewer::FrameBitmap& frame, int srcX, int srcY, int srcW, int srcH,
                       int dstX, int dstY, int dstW, int dstH) override;
    void Invalidate() override;
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string& utf8) override;
    bool KeyDown(int virtualKey) const override;
    bool KeyToggled(int virtualKey) const override;
    void Beep() override;
    void SetCursorShape(const viewer::CursorShape& shape) override;
    void ResetCursorShape() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    qreal PixelRatio() const;
    QScrollBar* Bar(viewer::ScrollAxis axis) const;
    // Shows the scroll bars that the frame needs in the whole area, and gives them the
    // ranges that reach the frame's edges past the client extent left beside them.
    void LayOutScrollBars();
    void SendKey(TranslatedKey key, bool down, const QKeyEvent& event);
    void SyncLockState(const QKeyEvent& event);
    // The device pixel of the view under a pointer event.
    QPoint DevicePosition(const QSinglePointEvent& event) const;
    void ForwardButton(QMouseEvent* event);

    const bool nativeLockState_; // key events carry the X modifier state
    const bool xkbKeycodes_;     // key events' native scan codes are XKB keycodes
    HeldKeys heldKeys_;
    std::array<int, 2> scrollRange_{};
    std::array<bool, 2> scrollVisible_{};
    std::string clipboardText_;
    bool smooth_ = false;
    std::optional<QSize> takingSize_;
    QPainter* painter_ = nullptr;      // set while the paint handler runs
    viewer::TCorvexVNCViewer control_; // last: it is built on the host above
};

} // namespace corvex::shell
