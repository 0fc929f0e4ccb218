#pragma once

#include <QListWidget>

namespace corvex::shell {

// The connection dialog's status list: one row per status line (StatusLineDelegate), and
// room for five rows, at least 287 x 89 pixels, whatever the font.
class StatusList final : public QListWidget {
public:
    static constexpr int VisibleRows = 5;

    explicit StatusList(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace corvex::shell
