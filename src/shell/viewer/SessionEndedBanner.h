#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace corvex::shell {

// Laid over a viewer window whose session has ended: the last picture of the remote desktop,
// dimmed, and across it a band that says what happened, with up to two buttons (such as
// "Reconnect" and "Close"). It covers the whole window and follows its size.
class SessionEndedBanner final : public QWidget {
public:
    explicit SessionEndedBanner(QWidget& window);

    // The picture shown under the band.
    const QPixmap& Picture() const { return picture_; }
    void SetPicture(QPixmap picture);
    // Shows the band with this text and buttons; an empty caption leaves its button out.
    void Show(const QString& text, const QString& primary, const QString& secondary);

    QLabel* Text() const { return text_; }
    QPushButton* Primary() const { return primary_; }
    QPushButton* Secondary() const { return secondary_; }

    std::function<void()> OnPrimary;
    std::function<void()> OnSecondary;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QLabel* text_;
    QPushButton* primary_;
    QPushButton* secondary_;
};

} // namespace corvex::shell
