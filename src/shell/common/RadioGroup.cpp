/*
 * Fills a group box with one radio button per item in a single column. Each button joins the
 * button group with its item index as id, so ItemIndex and Item work purely through ids.
 */
#include "shell/common/RadioGroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace corvex::shell {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.addButton(button, i);
        column->addWidget(button);
    }
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = buttons_.button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied by unchecking its checked button.
    buttons_.setExclusive(false);
    for (QAbstractButton* button : buttons_.buttons()) {
        button->setChecked(false);
    }
    buttons_.setExclusive(true);
}

QRadioButton* TRadioGroup::Item(int index) const {
    return static_cast<QRadioButton*>(buttons_.button(index));
}

} // namespace corvex::shell
