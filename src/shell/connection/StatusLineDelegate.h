#pragma once

#include <QStyledItemDelegate>

namespace corvex::shell {

// Draws each status line on one text row: line breaks inside a line (a server's version
// string ends with one) are shown as a blank, trailing ones not at all. The item keeps its
// text as reported.
class StatusLineDelegate final : public QStyledItemDelegate {
public:
    // Rows are never lower than this, in pixels.
    static constexpr int MinimumRowHeight = 15;

    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace corvex::shell
