/*
 * Sizes the status list for VisibleRows rows, never below LeastSize.
 */
#include "shell/connection/StatusList.h"

#include "shell/connection/StatusLineDelegate.h"

#include <algorithm>

namespace corvex::shell {
namespace {

constexpr QSize LeastSize(287, 89);

} // namespace

StatusList::StatusList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new StatusLineDelegate(this));
}

QSize StatusList::sizeHint() const {
    const int row = std::max(fontMetrics().height() + 2, StatusLineDelegate::MinimumRowHeight);
    // A 13-pixel font gives 15-pixel rows, so five rows need 75 plus twice the frame; LeastSize's
    // 89 wins while that stays smaller.
    return {LeastSize.width(), std::max(LeastSize.height(), VisibleRows * row + 2 * frameWidth())};
}

} // namespace corvex::shell
