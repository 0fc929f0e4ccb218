/*
 * Hosts a TCorvexVNCViewer and serves as its ViewerHost in device pixels. Painting runs through
 * the control: paintEvent scales a painter to device pixels, stores it in painter_ and calls
 * Paint, whose CopyToView and StretchToView calls then draw; outside painting the same calls only
 * mark areas for repaint. The scroll ranges and visibility the control sets feed LayOutScrollBars,
 * which also runs on each resize before the control hears of it and the desktop size is asked for.
 */
#include "shell/viewer/ViewerWidget.h"

#include "shell/viewer/DevicePixels.h"
#include "shell/viewer/ScrollBarNeed.h"
#include "shell/viewer/StretchDrawing.h"
#include "viewer/FrameBitmap.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace corvex::shell {
namespace {

using viewer::ScrollAxis;

// The two per-axis arrays are indexed by the axis's underlying value.
std::size_t Index(ScrollAxis axis) {
    return static_cast<std::size_t>(axis);
}

// The frame buffer as an image, sharing its pixels.
QImage FrameImage(const viewer::FrameBitmap& frame) {
    // No pixels are copied, so the image must not outlive the frame's buffer; each use here draws
    // it at once.
    return QImage(reinterpret_cast<const uchar*>(frame.Pixels()), frame.Width(), frame.Height(),
                  frame.Stride(), QImage::Format_RGB32);
}

} // namespace

// The platform name picks how keys are read: xcb gives both the X lock state and XKB keycodes, a
// wayland platform only the keycodes.
ViewerWidget::ViewerWidget(QWidget* parent)
    : QAbstractScrollArea(parent),
      nativeLockState_(QGuiApplication::platformName() == QLatin1String("xcb")),
      xkbKeycodes_(nativeLockState_ ||
                   QGuiApplication::platformName().startsWith(QLatin1String("wayland"))),
      clipboardText_(QGuiApplication::clipboard()->text().toStdString()), control_(*this) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Each paint fills its dirty area black and draws the frame over it, so Qt need not clear the
    // viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    ResetCursorShape();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
        // Only the clipboard proper is cached, not the selection; ClipboardText answers from this
        // cache.
        if (mode == QClipboard::Clipboard) {
            clipboardText_ = clipboard->text().toStdString();
        }
    });
}

ViewerWidget::~ViewerWidget() = default;

void ViewerWidget::SetSmoothScaling(bool on) {
    if (on != smooth_) {
        smooth_ = on;
        viewport()->update();
    }
}

QSize ViewerWidget::LogicalSizeFor(QSize frame) const {
    return LogicalCover(frame, PixelRatio());
}

qreal ViewerWidget::PixelRatio() const {
    return viewport()->devicePixelRatioF();
}

int ViewerWidget::ClientWidth() const {
    return ToDevice(viewport()->width(), PixelRatio());
}

int ViewerWidget::ClientHeight() const {
    return ToDevice(viewport()->height(), PixelRatio());
}

QScrollBar* ViewerWidget::Bar(ScrollAxis axis) const {
    return axis == ScrollAxis::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void ViewerWidget::LayOutScrollBars() {
    const int frameWidth = scrollRange_[Index(ScrollAxis::Horizontal)];
    const int frameHeight = scrollRange_[Index(ScrollAxis::Vertical)];
    // In device pixels, as the frame.
    const qreal ratio = PixelRatio();
    const int barWidth = ToDevice(verticalScrollBar()->sizeHint().width(), ratio);
    const int barHeight = ToDevice(horizontalScrollBar()->sizeHint().height(), ratio);
    const QSize area(ToDevice(contentsRect().width(), ratio),
                     ToDevice(contentsRect().height(), ratio));
    const ScrollBarNeed need =
        NeededScrollBars(frameWidth, frameHeight, area.width(), area.height(), barWidth, barHeight);
    // A bar the control has hidden stays off even when the frame needs it.
    const bool horizontal = need.horizontal && ScrollBarVisible(ScrollAxis::Horizontal);
    const bool vertical = need.vertical && ScrollBarVisible(ScrollAxis::Vertical);

    // With the vertical bar shown and 16 pixels wide, an area 1600 wide leaves 1584, and a frame
    // 1920 wide gets a horizontal range of 336.
    const int clientWidth = area.width() - (vertical ? barWidth : 0);
    const int clientHeight = area.height() - (horizontal ? barHeight : 0);
    // Page steps stay at least 1, since a collapsed view can leave no client extent.
    horizontalScrollBar()->setPageStep(std::max(clientWidth, 1));
    horizontalScrollBar()->setRange(0, horizontal ? frameWidth - clientWidth : 0);
    verticalScrollBar()->setPageStep(std::max(clientHeight, 1));
    verticalScrollBar()->setRange(0, vertical ? frameHeight - clientHeight : 0);

    const auto policy = [](bool shown) {
        return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    if (horizontalScrollBarPolicy() != policy(horizontal)) {
        setHorizontalScrollBarPolicy(policy(horizontal));
    }
    if (verticalScrollBarPolicy() != policy(vertical)) {
        setVerticalScrollBarPolicy(policy(vertical));
    }
}

void ViewerWidget::SetScrollRange(ScrollAxis axis, int range) {
    scrollRange_[Index(axis)] = std::max(range, 0);
    LayOutScrollBars();
}

int ViewerWidget::ScrollPosition(ScrollAxis axis) const {
    return Bar(axis)->value();
}

void ViewerWidget::SetScrollPosition(ScrollAxis axis, int position) {
    // The scroll bar keeps the value inside its range, and a change scrolls the view through
    // scrollContentsBy.
    Bar(axis)->setValue(position);
}

bool ViewerWidget::ScrollBarVisible(ScrollAxis axis) const {
    return scrollVisible_[Index(axis)];
}

void ViewerWidget::SetScrollBarVisible(ScrollAxis axis, bool visible) {
    scrollVisible_[Index(axis)] = visible;
    LayOutScrollBars();
}

// Inside the paint handler the copies draw; outside it (after a decoded rectangle, when
// panning) they ask for the area to be painted, and the paint handler draws it.
bool ViewerWidget::CopyToView(const viewer::FrameBitmap& frame, int srcX, int srcY, int w, int h,
                              int dstX, int dstY) {
    if (painter_ != nullptr) {
        painter_->drawImage(QPoint(dstX, dstY), FrameImage(frame), QRect(srcX, srcY, w, h));
    } else {
        // Outside painting, the device rectangle is turned into logical coordinates for the update
        // request.
        viewport()->update(LogicalCover(QRect(dstX, dstY, w, h), PixelRatio()));
    }
    return true;
}

void ViewerWidget::StretchToView(const viewer::FrameBitmap& frame, int srcX, int srcY, int srcW,
                                 int srcH, int dstX, int dstY, int dstW, int dstH) {
    const QRect target(dstX, dstY, dstW, dstH);
    if (painter_ != nullptr) {
        DrawStretched(*painter_, FrameImage(frame), QRect(srcX, srcY, srcW, srcH), target, smooth_);
    } else {
        viewport()->update(LogicalCover(target, PixelRatio()));
    }
}

void ViewerWidget::Invalidate() {
    viewport()->update();
}

std::string ViewerWidget::ClipboardText() const {
    return clipboardText_;
}

void ViewerWidget::SetClipboardText(const std::string& utf8) {
    clipboardText_ = utf8;
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

bool ViewerWidget::KeyDown(int virtualKey) const {
    return heldKeys_.Down(virtualKey);
}

bool ViewerWidget::KeyToggled(int virtualKey) const {
    return heldKeys_.Toggled(virtualKey);
}

void ViewerWidget::Beep() {
    QApplication::beep();
}

void ViewerWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Black shows wherever the frame does not reach, for instance around a frame smaller than the
    // view.
    painter.fillRect(event->rect(), Qt::black);
    // The control draws in device pixels.
    const qreal ratio = PixelRatio();
    // At ratio 2 a device pixel at (100, 50) lands at logical (50, 25).
    painter.scale(1 / ratio, 1 / ratio);
    painter_ = &painter;
    control_.Paint();
    // Cleared after Paint, so later copies request repaints instead of drawing through a dead
    // painter.
    painter_ = nullptr;
}

void ViewerWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayOutScrollBars();
    control_.Resized();
    AskDesktopSize();
}

void ViewerWidget::AskDesktopSize() {
    const QSize area = contentsRect().size();
    // Sizes on the way are skipped: taking 1280 by 800 and passing 1100 by 700 asks nothing, and
    // reaching 1280 by 800 ends the wait and asks.
    if (takingSize_) {
        if (area != *takingSize_) {
            return;
        }
        takingSize_.reset();
    }
    const qreal ratio = PixelRatio();
    // The contents rectangle includes the bars' places, unlike the viewport, so the request does
    // not shrink when bars appear.
    control_.RequestDesktopSize(ToDevice(area.width(), ratio), ToDevice(area.height(), ratio));
}

// The offsets are device pixels: a move that is not a whole number of logical pixels is
// drawn anew.
void ViewerWidget::scrollContentsBy(int dx, int dy) {
    const qreal ratio = PixelRatio();
    // At ratio 1 the viewport's pixels are shifted and only the exposed strip is repainted; at
    // ratio 2 a shift of 3 device pixels is 1.5 logical, so all is painted again.
    if (ratio == 1) {
        viewport()->scroll(dx, dy);
    } else {
        viewport()->update();
    }
}

} // namespace corvex::shell
