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
class QScrollBar;

namespace corvex::shell {

// The viewer control's window: it hosts one TCorvexVNCViewer, shows its frame buffer
// (plain with the two scroll bars, or stretched) and hands it the keyboard, the mouse and
// the clipboard.
class ViewerWidget final : public QAbstractScrollArea, public viewer::ViewerHost {
public:
    explicit ViewerWidget(QWidget* parent = nullptr);
    ~ViewerWidget() override;

    viewer::TCorvexVNCViewer& Control() { return control_; }
    const viewer::TCorvexVNCViewer& Control() const { return control_; }

    // Asked for the window menu (F8 or the menu key), with the global position to show it.
    // These two keys are not forwarded.
    std::function<void(QPoint)> OnMenuRequest;

    // Asks the control for a remote desktop as large as the whole view, scroll bars'
    // places included (the control decides whether to ask the server). Every resize asks.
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
    void SetClipboardText(const std::string& latin1) override;
    bool KeyDown(int virtualKey) const override;
    bool KeyToggled(int virtualKey) const override;
    void Beep() override;
    void SetCursorShape(const viewer::CursorShape& shape) override;
    void ResetCursorShape() override;

protected:
    bool event(QEvent* event) override;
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
    QScrollBar* Bar(viewer::ScrollAxis axis) const;
    // Shows the scroll bars that the frame needs in the whole area, and gives them the
    // ranges that reach the frame's edges past the client extent left beside them.
    void LayOutScrollBars();
    void SendKey(TranslatedKey key, bool down);
    void SyncLockState(const QKeyEvent& event);
    void ForwardButton(QMouseEvent* event);

    const bool nativeLockState_; // key events carry the X modifier state
    HeldKeys heldKeys_;
    std::array<int, 2> scrollRange_{};
    std::array<bool, 2> scrollVisible_{};
    std::string clipboardText_;
    std::optional<QSize> takingSize_;
    QPainter* painter_ = nullptr;      // set while the paint handler runs
    viewer::TCorvexVNCViewer control_; // last: it is built on the host above
};

} // namespace corvex::shell
