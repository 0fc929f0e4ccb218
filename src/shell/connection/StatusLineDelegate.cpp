/*
 * Turns a status line's text into a single displayed row and keeps each row at least
 * MinimumRowHeight tall, while the item itself keeps its text unchanged.
 */
#include "shell/connection/StatusLineDelegate.h"

#include <QRegularExpression>
#include <algorithm>

namespace corvex::shell {

QString StatusLineDelegate::displayText(const QVariant& value, const QLocale&) const {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression trailingBreaks(QStringLiteral("[\\r\\n]+$"));
    // Trailing breaks are removed first, so "a\r\nb\n" shows as "a b", without a blank left at its
    // end.
    return value.toString().remove(trailingBreaks).replace(lineBreaks, QStringLiteral(" "));
}

QSize StatusLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return {hint.width(), std::max(hint.height(), MinimumRowHeight)};
}

} // namespace corvex::shell
