/*
 * A child widget laid over its parent window that paints a stored picture, dimmed, under a centred
 * band of text and buttons. An event filter installed in the constructor keeps it the size of its
 * parent. Show fills the band, sizes and raises the widget and shows it; clicks call OnPrimary or
 * OnSecondary when they are set.
 */
#include "shell/viewer/SessionEndedBanner.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvex::shell {
namespace {

// The picture is dimmed so that the band reads as the news.
constexpr QColor Dimming(0, 0, 0, 120);

// An empty caption hides the button, so a banner can show two buttons, one or none.
void SetButton(QPushButton& button, const QString& caption) {
    button.setText(caption);
    button.setVisible(!caption.isEmpty());
}

} // namespace

SessionEndedBanner::SessionEndedBanner(QWidget& window)
    : QWidget(&window), text_(new QLabel(this)), primary_(new QPushButton(this)),
      secondary_(new QPushButton(this)) {
    // The band fills its own background so the dimmed picture does not show through behind the
    // text.
    auto* band = new QFrame(this);
    band->setAutoFillBackground(true);
    band->setFrameShape(QFrame::StyledPanel);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QHBoxLayout;
    // Stretches on both sides centre the buttons; those around the band below centre it
    // vertically.
    buttons->addStretch();
    buttons->addWidget(primary_);
    buttons->addWidget(secondary_);
    buttons->addStretch();
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->addWidget(text_);
    bandLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(band);
    layout->addStretch();

    // The callbacks are read at click time, so they can be set or changed after construction; an
    // unset one makes the click do nothing.
    connect(primary_, &QPushButton::clicked, this, [this] {
        if (OnPrimary) {
            OnPrimary();
        }
    });
    connect(secondary_, &QPushButton::clicked, this, [this] {
        if (OnSecondary) {
            OnSecondary();
        }
    });
    // Filtering the parent's events lets the banner follow its resizes; it starts hidden until
    // Show.
    window.installEventFilter(this);
    setGeometry(window.rect());
    hide();
}

void SessionEndedBanner::SetPicture(QPixmap picture) {
    picture_ = std::move(picture);
    update();
}

void SessionEndedBanner::Show(const QString& text, const QString& primary,
                              const QString& secondary) {
    text_->setText(text);
    SetButton(*primary_, primary);
    SetButton(*secondary_, secondary);
    // The size is taken again here, and raise() puts the banner above sibling widgets created
    // after it.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // Focus moves only to a primary button that is shown.
    if (!primary.isEmpty()) {
        primary_->setFocus();
    }
}

bool SessionEndedBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The event is passed on unchanged; the banner only watches resizes.
    return QWidget::eventFilter(watched, event);
}

void SessionEndedBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black first, so a part the picture does not reach, or an empty picture, shows dark; the
    // picture is drawn unscaled at the top left and then dimmed with the rest.
    painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(0, 0, picture_);
    painter.fillRect(rect(), Dimming);
}

} // namespace corvex::shell
