#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class QRadioButton;

namespace corvex::shell {

// A group box of radio buttons, one column, addressed by item index; -1 is no item.
class TRadioGroup final : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const { return buttons_.checkedId(); }
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.buttons().size()); }
    QRadioButton* Item(int index) const;

private:
    QButtonGroup buttons_;
};

} // namespace corvex::shell
